// The tutorial on the real scenes with a real store file, played through the driver like a
// new player: the call and the gift, the hand blocks on the town's controls, the phone
// blocks' pages, the scene-start resumption and the end.
#include <cmath>
#include <functional>
#include <string>

#include "engine/scene/json.h"
#include "engine/ui/ui_system.h"
#include "land/offline_gross.h"
#include "land/territory_controller.h"
#include "shell/tutorial_controller.h"
#include "support/game_harness.h"
#include "town/house_controller.h"

namespace {

class TutorialGame : public test::GameHarness {
 protected:
  using GameHarness::text;
  void start(const std::string& lang = "eng") {
    GameHarness::start({.lang = lang});
    wait(0.1f);
  }
  void wait(float seconds) { GameHarness::seconds(seconds); }
  int stage() { return eng::prefs().get_int("tutorial_stage"); }
  bool block_shown(int n) { return shown("Tutorial/block_" + std::to_string(n)); }
  std::string text(int block) {
    return value("text Tutorial/block_" + std::to_string(block) + "/place_text/t")
        .get<std::string>();
  }
  hv::TutorialController& tutorial() { return must_find<hv::TutorialController>("Tutorial"); }
  // Presses a phone block's next button as a player would.
  void next(int block) {
    run("click Tutorial/block_" + std::to_string(block) + "/place_text/but_next");
    wait(0.1f);
  }
  // The hand stands just below the control it points at, on screen.
  void expect_hand_on(int block, const std::string& control) {
    // A window lays out every frame; headless, the test does it before the hand's step.
    app().ui().layout(app().world());
    frames(1);
    app().ui().layout(app().world());
    eng::Object* hand = app().world().find_any("Tutorial/block_" + std::to_string(block) + "/hand");
    eng::Object* target = app().world().find_any(control);
    ASSERT_TRUE(hand && target) << control;
    const eng::UiItem* h = app().ui().item_of(hand->id());
    const eng::UiItem* t = app().ui().item_of(target->id());
    ASSERT_TRUE(h && t) << "block " << block << " hand or " << control << " not laid out";
    glm::vec2 hc = h->rect.centre(), tc = t->rect.centre();
    EXPECT_NEAR(hc.x, tc.x, 40) << "block " << block << " hand beside " << control;
    // The fingertip (the top of the hand) at the control's lower edge; for a control at the
    // bottom of the screen, inside it, with the whole hand in view.
    float tip = h->rect.y + h->rect.h * 0.06f, edge = t->rect.y + t->rect.h;
    float screen_h = static_cast<float>(app().ui().screen_size().y);
    EXPECT_LE(h->rect.y + h->rect.h, screen_h + 1) << "block " << block << " hand in view";
    if (edge + h->rect.h < screen_h) {
      EXPECT_NEAR(tip, edge, 20) << "block " << block << " fingertip on the lower edge of "
                                 << control;
    } else {
      EXPECT_TRUE(tip > t->rect.y && tip < edge)
          << "block " << block << " fingertip inside " << control;
    }
  }
  std::string site(int id, const char* button) { return test::site(id) + button; }
};

const char* const kRes = "pop_up_res_shop/panel/";

// A new player in the town: the call, the gift of exactly 3000, and the hands that lead
// through the first plot, kind 0, its window, a material, ten crates and the purchase.
TEST_F(TutorialGame, NewPlayerIsLedThroughTheTownToTheFirstRoad) {
  start();
  eng::prefs().set_int("tutorial_stage", 0);  // what the intro writes for a new player
  run("call Tutorial TutorialController Tutorial_Start");
  EXPECT_EQ(stage(), 1);
  EXPECT_TRUE(block_shown(1));
  EXPECT_FALSE(shown("Tutorial/block_1/place_text"))
      << "the talk waits for the phone to be answered";
  wait(0.9f);
  EXPECT_EQ(value("get Tutorial/block_1/phone TutorialPhone call"), true)
      << "rings once it arrives";
  EXPECT_NEAR(value("get Tutorial/block_1/back Image color")[3].get<float>(), 0.55f, 1e-3);
  EXPECT_FALSE(try_run("click " + site(0, "but_pop_up_buy_plant")))
      << "the call's overlay covers the town";

  run("click Tutorial/block_1/phone");
  wait(0.5f);
  EXPECT_EQ(value("get Tutorial/block_1/phone TutorialPhone dialog"), true);
  EXPECT_EQ(text(1), "Hello! Are you our new driver? Welcome to town!");
  next(1);
  EXPECT_EQ(text(1).rfind("The town has gone quiet", 0), 0u);
  run("click Tutorial/block_1/phone");  // a second tap on the phone changes nothing
  EXPECT_EQ(text(1).rfind("The town has gone quiet", 0), 0u);
  next(1);
  EXPECT_EQ(text(1).rfind("Here are 3000 coins", 0), 0u);
  run("click Tutorial/block_1/place_text/but_next");
  EXPECT_FALSE(shown("Tutorial/block_1/place_text/but_next"));

  // Eleven coins 0.1 s apart; only the eleventh pays, and only once.
  wait(1.03f);
  EXPECT_EQ(tutorial().b1_coins_count, 10);
  EXPECT_EQ(hv::GameController::money, 0.0f) << "the first ten coins add nothing";
  wait(0.1f);
  EXPECT_EQ(tutorial().b1_coins_count, 11);
  EXPECT_EQ(hv::GameController::money, 3000.0f);
  EXPECT_EQ(eng::prefs().get_float("money"), 3000.0f) << "the gift is saved at once";
  wait(2.0f);
  EXPECT_EQ(hv::GameController::money, 3000.0f);
  EXPECT_EQ(tutorial().b1_coins_count, 11) << "the stream stops after the gift";
  EXPECT_FALSE(block_shown(1));
  EXPECT_EQ(stage(), 2);
  EXPECT_TRUE(block_shown(2));
  EXPECT_EQ(value("get Tutorial/block_2/hand TutorialHand pointing"), true);

  // Block 2: the hand on the first plot; buying from it opens block 3.
  expect_hand_on(2, site(0, "but_pop_up_buy_plant"));
  run("click " + site(0, "but_pop_up_buy_plant"));
  wait(0.5f);
  EXPECT_EQ(stage(), 3);
  EXPECT_FALSE(block_shown(2));
  wait(0.6f);
  expect_hand_on(3, "pop_up_buy_houses/panel/kind_0/but_money");
  run("click pop_up_buy_houses/panel/kind_0/but_money");
  wait(0.5f);
  EXPECT_EQ(eng::prefs().get_int("house_0_house_buying"), 1);
  EXPECT_EQ(eng::prefs().get_int("house_0_buying_house_id"), 0);
  EXPECT_EQ(stage(), 4);
  wait(1.3f);
  EXPECT_EQ(text(4).rfind("Great choice!", 0), 0u);
  next(4);
  EXPECT_EQ(text(4).rfind("Open the site window", 0), 0u);
  next(4);
  wait(0.5f);
  EXPECT_FALSE(block_shown(4));
  EXPECT_EQ(stage(), 5);

  // Blocks 5 to 8: the site window, the first material, ten crates, the purchase.
  wait(0.4f);
  expect_hand_on(5, site(0, "but_pop_up_build_house"));
  run("click " + site(0, "but_pop_up_build_house"));
  wait(1.2f);
  EXPECT_EQ(stage(), 6);
  const std::string row = "pop_up_house_build/panel_build/canvas_build_house/row_0/img_res";
  expect_hand_on(6, row);
  run("click " + row);
  wait(1.2f);
  EXPECT_EQ(stage(), 7);
  expect_hand_on(7, std::string(kRes) + "but_plus");
  for (int i = 0; i < 9; ++i) run("click " + std::string(kRes) + "but_plus");
  wait(0.5f);
  EXPECT_EQ(stage(), 7) << "nine crates are not yet ten";
  run("click " + std::string(kRes) + "but_plus");
  wait(0.5f);
  EXPECT_EQ(stage(), 8);
  EXPECT_EQ(value("text " + std::string(kRes) + "t_curr_res_count"), "10");
  expect_hand_on(8, std::string(kRes) + "but_buy_money");
  run("click " + std::string(kRes) + "but_buy_money");
  EXPECT_EQ(stage(), 9) << "written before the road scene replaces the town";
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(value("scene"), "Road_1");
}

// Each phone block's pages, where it closes, what follows, and presses after it closed.
TEST_F(TutorialGame, PhoneBlocksPageThroughTheirTextsAndClose) {
  struct Case {
    int block;
    std::vector<std::string> starts;  // the first words of each page
    int next_stage;                   // the stage after closing
  };
  const Case cases[] = {
      {4, {"Great choice!", "Open the site window"}, 5},
      {9, {"This is the road.", "Easy over the bumps", "Get the cargo"}, 9},
      {11, {"Nice driving!", "A bigger truck"}, 12},
      {13, {"This is your garage."}, 14},
      {17, {"Your new truck", "Once the site"}, 17},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE("block " + std::to_string(c.block));
    run("call Tutorial TutorialController Block_" + std::to_string(c.block));
    EXPECT_EQ(stage(), c.block);
    wait(1.3f);
    glm::vec3 phone = app()
                          .world()
                          .find_any("Tutorial/block_" + std::to_string(c.block) + "/phone")
                          ->local_position();
    EXPECT_NEAR(phone.x, 316, 0.5f);
    EXPECT_NEAR(phone.y, -170, 0.5f);
    for (size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_EQ(text(c.block).rfind(c.starts[i], 0), 0u) << text(c.block);
      EXPECT_EQ(tutorial().click_count(c.block), static_cast<int>(i) + 1);
      next(c.block);
    }
    wait(0.5f);
    EXPECT_FALSE(block_shown(c.block));
    EXPECT_EQ(stage(), c.next_stage);
    int count = tutorial().click_count(c.block);
    run("call Tutorial TutorialController Block_" + std::to_string(c.block) + "_But_Next");
    EXPECT_EQ(tutorial().click_count(c.block), count) << "a press after closing does nothing";
    EXPECT_EQ(stage(), c.next_stage);
    // Close whatever the block opened, so the next case starts clean.
    for (int n = 1; n <= 18; ++n)
      if (eng::Object* b = app().world().find_any("Tutorial/block_" + std::to_string(n)))
        b->set_active(false);
  }
}

// Hand blocks act only at their own stage; block 7 counts every call since the scene
// started; block 10 moves the stage on only once its hand is gone.
TEST_F(TutorialGame, HandBlocksActOnlyAtTheirStage) {
  start();
  eng::prefs().set_int("tutorial_stage", 4);
  run("call Tutorial TutorialController Block_5_Next");
  wait(0.5f);
  EXPECT_EQ(stage(), 4) << "block 5's control used at stage 4";

  eng::prefs().set_int("tutorial_stage", 6);
  for (int i = 0; i < 4; ++i) run("call Tutorial TutorialController Block_7_Next");
  EXPECT_EQ(tutorial().b7_click_count, 4);
  run("call Tutorial TutorialController Block_7");
  wait(0.4f);
  for (int i = 0; i < 5; ++i) run("call Tutorial TutorialController Block_7_Next");
  wait(0.4f);
  EXPECT_EQ(stage(), 7) << "nine calls";
  run("call Tutorial TutorialController Block_7_Next");
  wait(0.4f);
  EXPECT_EQ(stage(), 8) << "the tenth call since the scene started closes block 7";
  EXPECT_TRUE(block_shown(8));

  // Block 10's next writes stage 11 only when its hand is gone (a scene change before
  // then leaves stage 10 for the town's houses to pick up).
  run("call Tutorial TutorialController Block_10");
  wait(0.4f);
  run("call Tutorial TutorialController Block_10_Next");
  EXPECT_EQ(stage(), 10);
  wait(0.4f);
  EXPECT_EQ(stage(), 11);
  EXPECT_TRUE(block_shown(11));
  EXPECT_EQ(tutorial().click_count(11), 1);
  wait(1.3f);
  next(11);
  run("call Tutorial TutorialController Block_10_Next");  // used again, at another stage
  wait(0.4f);
  EXPECT_EQ(tutorial().click_count(11), 2) << "block 11 was not opened again";
  EXPECT_EQ(stage(), 11);
}

// The intro's call at a stage other than 0 makes sure the flag exists and finds the block
// of the stage already open (the town's start opened it): nothing opens twice.
TEST_F(TutorialGame, StartingAgainInTheMiddleFindsItsBlockOpenOnce) {
  seed([](eng::PrefStore& p) { p.set_int("tutorial_stage", 5); });
  start();
  EXPECT_TRUE(block_shown(5)) << "the town's start opened the stage's block";
  run("call Tutorial TutorialController Tutorial_Start");
  wait(1.0f);
  for (int n = 1; n <= 18; ++n) {
    EXPECT_EQ(block_shown(n), n == 5) << n;
  }
  EXPECT_EQ(stage(), 5);
  ASSERT_TRUE(eng::prefs().has("tutorial_complite"));
  EXPECT_EQ(eng::prefs().get_int("tutorial_complite"), 0);
  eng::prefs().set_int("tutorial_complite", 1);
  run("call Tutorial TutorialController Tutorial_Start");
  EXPECT_EQ(eng::prefs().get_int("tutorial_complite"), 1) << "an existing flag is left alone";
}

// The block a scene change interrupted opens at the start of the scene it led to, and the
// town's garage button follows the tutorial.
TEST_F(TutorialGame, SceneStartsResumeTheInterruptedBlock) {
  struct Case {
    int stage, complete;
    const char* scene;
    int block;           // opened at the start, 0 for none
    bool garage_usable;  // the town's garage button
  };
  const Case cases[] = {
      // In the town the block of the stage reached opens (the table test below has them all).
      {13, 0, "Garage", 13, true}, {9, 0, "Map", 5, true},     {14, 0, "Map", 12, true},
      {16, 0, "Map", 16, false},   {15, 0, "Map", 16, false},  {999, 1, "Map", 0, true},
      {13, 0, "Map", 12, true},    {16, 0, "Garage", 0, true}, {9, 0, "Road_1", 9, true},
      {16, 0, "Road_1", 16, true}, {17, 0, "Road_1", 0, true}, {13, 0, "Road_1", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " at stage " + std::to_string(c.stage));
    seed([&](eng::PrefStore& p) {
      p.set_int("tutorial_stage", c.stage);
      p.set_int("tutorial_complite", c.complete);
    });
    // The scene itself starts (the town would take its own step first).
    GameHarness::start({.scene = c.scene});
    wait(0.3f);
    ASSERT_EQ(value("scene"), c.scene);
    wait(0.1f);
    for (int n = 1; n <= 18; ++n) {
      EXPECT_EQ(block_shown(n), n == c.block) << "block " << n;
    }
    EXPECT_TRUE(eng::log_contains("Tutorial = " + std::to_string(c.complete)));
    if (std::string(c.scene) == "Map") {
      EXPECT_EQ(value("get UI_end_to_end/bar/but_garage Button interactable"), c.garage_usable);
    }
    stop();
  }
}

// Block 18's last page ends the tutorial: land for sale, truck 0 active, stage 999.
TEST_F(TutorialGame, TheLastPageEndsTheTutorial) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 17);
    p.set_int("tutorial_complite", 0);
    p.set_int("car_active", 10);
  });
  start();
  hv::GameController::active_car_id = 10;
  hv::GameController::active_car_name = "Belaz";
  // Two territories with their controllers: one for sale, one already bought.
  eng::World& w = app().world();
  hv::TerritoryController* terr[2] = {};
  for (int i = 0; i < 2; ++i) {
    eng::Object* t = w.find("Территория " + std::to_string(i + 1));
    ASSERT_NE(t, nullptr);
    terr[i] = t->get<hv::TerritoryController>();
    if (!terr[i]) terr[i] = t->add<hv::TerritoryController>();
    eng::Object* b = w.create("but_buy_test", t);
    b->set_active(false);
    terr[i]->but_buy = eng::ObjRef(b);
  }
  terr[1]->buyed = true;

  run("call Tutorial TutorialController Block_18");
  wait(1.3f);
  EXPECT_EQ(text(18).rfind("Congratulations!", 0), 0u);
  next(18);
  next(18);
  EXPECT_EQ(text(18).rfind("New land", 0), 0u);
  EXPECT_EQ(stage(), 18);
  next(18);
  wait(0.5f);
  EXPECT_EQ(stage(), 999);
  EXPECT_EQ(eng::prefs().get_int("tutorial_complite"), 1);
  // The truck the tutorial gave is not taken back.
  EXPECT_EQ(eng::prefs().get_int("car_active"), 10);
  EXPECT_EQ(hv::GameController::active_car_id, 10);
  EXPECT_EQ(hv::GameController::active_car_name, "Belaz");
  EXPECT_EQ(eng::prefs().get_string("active_car_name"), "Belaz") << "saved";
  EXPECT_TRUE(shown("UI_end_to_end/bar/but_garage/truck_10"));
  EXPECT_FALSE(shown("UI_end_to_end/bar/but_garage/truck_0"));
  EXPECT_EQ(value("get UI_end_to_end/bar/but_garage Button interactable"), true);
  EXPECT_TRUE(terr[0]->but_buy->active_self()) << "a territory for sale shows its buy button";
  EXPECT_FALSE(terr[1]->but_buy->active_self()) << "a bought territory keeps its own state";
  EXPECT_TRUE(eng::log_contains("Туториал закончен"));
  EXPECT_FALSE(block_shown(18));
}

class TutorialPlayThrough : public TutorialGame {
 protected:
  // Drives the road like a careful player until the win popup shows; true when it did.
  bool drive_to_finish() {
    run("autodrive careful");
    bool won = wait_until([&] { return shown("PopUp_Win"); }, 240);
    run("autodrive off");
    return won;
  }
  bool wait_until(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds; t += 0.25f) {
      if (done()) return true;
      wait(0.25f);
    }
    return done();
  }
  std::vector<int> counts(const char* field) {
    std::vector<int> v;
    for (auto& x : value(std::string("get Place_0 HouseController ") + field))
      v.push_back(x.get<int>());
    return v;
  }
  // In the town: the house window, the first material still short, its missing crates, bought.
  void deliver_what_is_missing() {
    std::vector<int> need = counts("need_res_count"), have = counts("curr_res_count");
    ASSERT_EQ(need.size(), 2u) << "the tutorial's house asks for two materials";
    int row = have[0] < need[0] ? 0 : 1;
    run("click " + site(0, "but_pop_up_build_house"));
    wait(1.0f);
    run("click pop_up_house_build/panel_build/canvas_build_house/row_" + std::to_string(row) +
        "/img_res");
    wait(1.0f);
    for (int i = have[row]; i < need[row]; ++i) run("click " + std::string(kRes) + "but_plus");
    run("click " + std::string(kRes) + "but_buy_money");
    wait(0.5f);
    ASSERT_EQ(value("scene"), "Road_1");
  }
  // After a finish: back to town through the win popup.
  void back_to_town() {
    run("click PopUp_Win/panel/but_ok");
    ASSERT_TRUE(wait_until([&] { return value("scene") == "Map"; }, 3));
    wait(0.5f);
  }
  bool house_built() { return eng::prefs().get_int("house_0_house_build") == 1; }
  // The title screen and its play button. Where the town does not carry the intro yet, the
  // test places the real intro template and starts it as the persistent object would.
  // A new player's way from the first call to block 6, the site window open; `seen` says
  // whether a block shows (and may note it).
  void to_site_window(const std::function<bool(int)>& seen) {
    press_play();
    ASSERT_TRUE(wait_until([&] { return seen(1); }, 3));
    wait(0.9f);
    run("click Tutorial/block_1/phone");
    wait(0.5f);
    for (int i = 0; i < 3; ++i) next(1);
    ASSERT_TRUE(wait_until([&] { return seen(2); }, 4));
    EXPECT_EQ(hv::GameController::money, 3000.0f);
    wait(0.4f);
    run("click " + site(0, "but_pop_up_buy_plant"));
    ASSERT_TRUE(wait_until([&] { return seen(3); }, 1));
    wait(0.6f);
    run("click pop_up_buy_houses/panel/kind_0/but_money");
    ASSERT_TRUE(wait_until([&] { return seen(4); }, 1));
    wait(1.3f);
    next(4);
    next(4);
    ASSERT_TRUE(wait_until([&] { return seen(5); }, 1));
    wait(0.4f);
    run("click " + site(0, "but_pop_up_build_house"));
    ASSERT_TRUE(wait_until([&] { return seen(6); }, 1));
    wait(0.8f);
  }
  void press_play() {
    if (eng::Object* scene_intro = app().world().find_any("Intro");
        scene_intro && !scene_intro->active_self()) {
      // The town's own title screen, held back by the fixture: shown and started now.
      scene_intro->set_active(true);
      run("call Intro IntroController Start_Intro");
    } else if (!app().world().find("Intro")) {
      eng::Object* intro = app().world().spawn(eng::TemplateRef{"intro"});
      ASSERT_NE(intro, nullptr);
      intro->set_name("Intro");
      run("call Intro IntroController Start_Intro");
    }
    wait(2.0f);
    run("click Intro/intro/img_play/but_play");
  }
};

// A new player from an empty store, through all eighteen blocks in order: the gift, the
// first house, its first crates on the first road, the garage and truck 10, the rest of
// the crates, the construction and the end of the tutorial.
TEST_F(TutorialPlayThrough, ANewPlayerFromTheFirstCallToTheEnd) {
  start();
  std::vector<int> opened;  // blocks in the order they were seen
  auto seen = [&](int n) {
    if (block_shown(n) && (opened.empty() || opened.back() != n)) opened.push_back(n);
    return block_shown(n);
  };
  to_site_window(seen);
  ASSERT_FALSE(HasFatalFailure());
  run("click pop_up_house_build/panel_build/canvas_build_house/row_0/img_res");
  ASSERT_TRUE(wait_until([&] { return seen(7); }, 1));
  wait(1.0f);
  for (int i = 0; i < 10; ++i) run("click " + std::string(kRes) + "but_plus");
  ASSERT_TRUE(wait_until([&] { return seen(8); }, 1));
  wait(0.4f);
  run("click " + std::string(kRes) + "but_buy_money");
  wait(0.3f);
  ASSERT_EQ(value("scene"), "Road_1");

  // The first road: the phone explains the driving, then the careful run to the finish.
  ASSERT_TRUE(wait_until([&] { return seen(9); }, 1)) << "block 9 opens as the road starts";
  wait(1.3f);
  for (int i = 0; i < 3; ++i) next(9);
  wait(0.5f);
  ASSERT_TRUE(drive_to_finish());
  ASSERT_TRUE(wait_until([&] { return seen(10); }, 1)) << "the finish opens block 10";
  wait(0.4f);
  expect_hand_on(10, "PopUp_Win/panel/but_ok");
  back_to_town();
  ASSERT_TRUE(wait_until([&] { return seen(11); }, 1)) << "the town's houses open block 11";
  EXPECT_GT(counts("curr_res_count")[0], 0) << "the first crates reached the house";
  wait(1.3f);
  next(11);
  next(11);
  ASSERT_TRUE(wait_until([&] { return seen(12); }, 1));
  EXPECT_EQ(value("get UI_end_to_end/bar/but_garage Button interactable"), true);
  wait(0.4f);
  expect_hand_on(12, "UI_end_to_end/bar/but_garage");
  run("click UI_end_to_end/bar/but_garage");
  ASSERT_TRUE(wait_until([&] { return value("scene") == "Garage"; }, 2));

  // The garage: truck 10 for free, taken, and back to town.
  ASSERT_TRUE(wait_until([&] { return seen(13); }, 1));
  EXPECT_EQ(value("get @GarageController GarageController curr_car_in_screen"), 10);
  wait(1.3f);
  next(13);
  ASSERT_TRUE(wait_until([&] { return seen(14); }, 1));
  wait(0.4f);
  expect_hand_on(14, "ui/but_activate");
  run("click ui/but_activate");
  ASSERT_TRUE(wait_until([&] { return seen(15); }, 1));
  EXPECT_EQ(eng::prefs().get_int("car_active"), 10);
  wait(0.4f);
  expect_hand_on(15, "UI_end_to_end/bar/but_go_map");
  run("click UI_end_to_end/bar/but_go_map");
  EXPECT_EQ(stage(), 16);
  ASSERT_TRUE(wait_until([&] { return value("scene") == "Map"; }, 2));
  wait(0.3f);
  EXPECT_EQ(value("get UI_end_to_end/bar/but_garage Button interactable"), false);

  // The rest of the crates with the new truck; block 16 waits for the gas pedal.
  deliver_what_is_missing();
  ASSERT_TRUE(wait_until([&] { return seen(16); }, 1)) << "block 16 opens as the road starts";
  wait(0.4f);
  expect_hand_on(16, "driving_ui/but_gaz");
  run("press driving_ui/but_gaz");
  run("release driving_ui/but_gaz");
  ASSERT_TRUE(wait_until([&] { return seen(17); }, 1));
  wait(1.3f);
  next(17);
  next(17);
  wait(0.5f);
  EXPECT_EQ(stage(), 17);
  for (int trip = 0; trip < 4 && !house_built(); ++trip) {
    if (trip > 0) deliver_what_is_missing();  // crates lost on the way: the road again
    ASSERT_TRUE(drive_to_finish());
    back_to_town();
    // The construction plays in the town, and its end opens the last block.
    wait_until([&] { return house_built() || seen(18); }, 8);
  }
  ASSERT_TRUE(house_built());
  ASSERT_TRUE(wait_until([&] { return seen(18); }, 2));
  wait(1.3f);
  for (int i = 0; i < 3; ++i) next(18);
  wait(0.6f);

  EXPECT_EQ(opened,
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(stage(), 999);
  EXPECT_EQ(eng::prefs().get_int("tutorial_complite"), 1);
  // Truck 10, given in the garage, stays the active one: store and catalogue agree.
  EXPECT_EQ(eng::prefs().get_int("car_active"), 10);
  EXPECT_EQ(eng::prefs().get_string("cars_type_10"), "active");
  EXPECT_EQ(hv::GameController::active_car_id, 10);
  EXPECT_EQ(value("get UI_end_to_end/bar/but_garage Button interactable"), true);
  for (int t = 1; t <= 12; ++t)
    EXPECT_EQ(value("active \"Территория " + std::to_string(t) + "/land_canvas/anchor/but_buy\""),
              true)
        << "territory " << t << " is for sale";

  // The player leaves, and comes back an hour and a half later: the title screen leads to
  // the offline window, which pays the doubled earnings of the time away.
  eng::clock_hold(true);
  stop();
  eng::clock_advance(5400);
  start();
  press_play();
  wait(2.0f);
  ASSERT_TRUE(shown("pop_up_offline_gross"));
  EXPECT_EQ(value("text @OfflineGross.t_timer"), "01:30:00/03:00:00");
  float rates = 0;
  auto* offline = app().world().find_component<hv::OfflineGross>();
  ASSERT_NE(offline, nullptr);
  for (const eng::ObjRef& h : offline->houses)
    if (auto* hc = h ? h->get<hv::HouseController>() : nullptr; hc && hc->house_build)
      rates += hc->revenue_in_sec;
  EXPECT_GT(rates, 0.0f) << "the tutorial's house earns";
  EXPECT_FLOAT_EQ(offline->cost, 2.0f * 5400.0f * rates);
  float before = hv::GameController::money;
  run("click pop_up_offline_gross/panel/but_ok");
  wait(1.0f);
  EXPECT_FLOAT_EQ(hv::GameController::money, before + offline->cost);
  eng::clock_hold(false);
}

// Another window may end every tween at once (the shop's tab slide does): the blocks still
// reach their shown and closed states, so the player is never left without a next button.
TEST_F(TutorialGame, MotionsEndInPlaceWhenTweensAreCleared) {
  start();
  run("call Tutorial TutorialController Block_4");
  wait(0.2f);
  app().world().tweens().clear_all();
  wait(0.7f);
  app().world().tweens().clear_all();
  wait(0.5f);
  eng::Object* phone = app().world().find_any("Tutorial/block_4/phone");
  eng::Object* place = app().world().find_any("Tutorial/block_4/place_text");
  EXPECT_NEAR(phone->local_position().x, 316, 0.01f);
  EXPECT_NEAR(place->local_scale().x, 1, 0.01f);
  EXPECT_NEAR(value("get Tutorial/block_4/back Image color")[3].get<float>(), 0.55f, 1e-3);
  next(4);
  next(4);
  wait(0.1f);
  app().world().tweens().clear_all();
  wait(0.5f);
  EXPECT_FALSE(block_shown(4));
  EXPECT_TRUE(block_shown(5)) << "the next block still follows";
  wait(0.1f);
  app().world().tweens().clear_all();
  wait(0.4f);
  EXPECT_NEAR(app().world().find_any("Tutorial/block_5/hand")->local_scale().x, 0.6f, 1e-3);
  EXPECT_EQ(value("get Tutorial/block_5/hand TutorialHand pointing"), true);
}

// A finished tutorial: the intro leads to the offline income window, never to a block.
TEST_F(TutorialPlayThrough, AfterTheEndPlayOpensNoBlock) {
  for (int stored : {999}) {
    SCOPED_TRACE("stage " + std::to_string(stored));
    seed([&](eng::PrefStore& p) {
      p.set_int("tutorial_stage", stored);
      p.set_int("tutorial_complite", stored == 999 ? 1 : 0);
    });
    start();
    press_play();
    wait(2.0f);
    for (int n = 1; n <= 18; ++n) {
      EXPECT_FALSE(block_shown(n)) << n;
    }
    EXPECT_EQ(stage(), stored);
    stop();
  }
}

// The texts follow the language in force.
TEST_F(TutorialGame, TextsInRussian) {
  start("rus");
  run("call Tutorial TutorialController Block_13");
  EXPECT_EQ(text(13).rfind("Это ваш гараж.", 0), 0u) << text(13);
}

}  // namespace

namespace {

// At block 6 the window's own way to the shop, or the journey's marks, lead on as a row
// icon does: block 7's hand waits on the shop's plus.
TEST_F(TutorialPlayThrough, TheOtherWaysToTheShopLeadOnFromTheSiteWindow) {
  const std::string build = "pop_up_house_build/panel_build/canvas_build_house/";
  for (bool journey : {false, true}) {
    SCOPED_TRACE(journey ? "the journey's mark" : "buy materials");
    start();
    to_site_window([&](int n) { return block_shown(n); });
    ASSERT_FALSE(HasFatalFailure());
    if (!journey) {
      run("click " + build + "but_shop");
    } else {
      run("click " + build + "but_close");
      wait(1.0f);
      run("click UI_end_to_end/but_res_shop");
      wait(1.0f);
      run("click pop_up_res_shop/panel/choose/chip_0");  // the first plot's first material
      wait(1.5f);
      expect_hand_on(6, site(0, "but_jorney"));
      run("click " + site(0, "but_jorney"));
    }
    ASSERT_TRUE(wait_until([&] { return block_shown(7); }, 2));
    EXPECT_EQ(stage(), 7);
    wait(1.0f);
    expect_hand_on(7, std::string(kRes) + "but_plus");
    stop();
    wipe_store();
  }
}

}  // namespace
