// The end of a run: the finish, the win popup with its bonus and its crediting of the
// house, the lose popup's way back to the town, and the popups' controller.
#include "core/ads_controller.h"
#include "core/localisation.h"
#include "road/track_pop_up_win.h"
#include "road/wheel_vehicle.h"
#include "support/game_harness.h"
#include "town/house_controller.h"

namespace {

using DeliveryTest = test::GameHarness;

using hv::CargoController;
using hv::WheelVehicle;

// Plot 1 bought as a building site that asks for wood and, twice, for bricks.
void store_site(eng::PrefStore& p) {
  p.set_int("tutorial_stage", 999);
  p.set_int("tutorial_complite", 1);
  p.set_int("house_1_house_buying", 1);
  p.set_int("house_1_plant_active", 1);
  p.set_int("house_1_buying_house_id", 1);
  p.set_int("house_1_all_need_res", 3);
  const char* names[] = {"Кирпич", "Доска", "Кирпич"};
  const char* codes[] = {"brick", "wood", "brick"};
  const int have[] = {4, 2, 0};
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i);
    p.set_string("house_1_need_res_name_" + n, names[i]);
    p.set_string("house_1_need_res_id_" + n, codes[i]);
    p.set_int("house_1_need_res_count_" + n, 60);
    p.set_int("house_1_curr_res_count_" + n, have[i]);
    p.set_int("house_1_res_id_" + n, i == 1 ? 0 : 5);
  }
}

TEST_F(DeliveryTest, ACarefulRunOfTheFirstRoadIsCreditedToTheHouseBeforeTheTownLoads) {
  seed(store_site);
  start_road("Road_1", "brick", 20, 1);
  Drive d = drive("careful");
  ASSERT_TRUE(d.finished) << "crashed " << d.crashed << " after " << d.seconds << " s";
  EXPECT_GE(d.crates, 18);
  seconds(0.5f);
  const int kept = CargoController::curr_res_count;
  EXPECT_EQ(must_find<eng::Text>("PopUp_Win/panel/cargo/t_res_count").text,
            std::to_string(d.crates) + "/20");
  EXPECT_EQ(must_find<eng::Image>("PopUp_Win/panel/cargo/res_img").sprite.name, "brick");
  EXPECT_NE(world().find("Стройка(Clone)"), nullptr);  // the destination at the finish

  run("click PopUp_Win/panel/but_ok");
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Map");
  // Both brick entries get the full count; the wood entry nothing.
  EXPECT_EQ(prefs().get_int("house_1_curr_res_count_0"), 4 + kept);
  EXPECT_EQ(prefs().get_int("house_1_curr_res_count_1"), 2);
  EXPECT_EQ(prefs().get_int("house_1_curr_res_count_2"), kept);
  EXPECT_TRUE(
      eng::log_contains("Saved!\nInfo:\nНазвание сейва: house_1_curr_res_count_2\n"
                        "Кол-во привезенных ресурсов: " +
                        std::to_string(kept)));
  // The town read the credited counts when it started.
  auto* h = &house(1);
  ASSERT_EQ(h->curr_res_count.size(), 3u);
  EXPECT_EQ(h->curr_res_count[0], 4 + kept);
  EXPECT_EQ(h->curr_res_count[2], kept);
}

// The bonus video as found: four videos credited 45 crates from a 40-crate load. It pays
// at most the crates lost on the run, once, and one video pays once however often the
// service reports it; the popup shows the icon of what was carried.
TEST_F(DeliveryTest, TheBonusVideoPaysOnceAndNeverPastTheLoad) {
  seed(store_site);
  start_road("Road_2", "wood", 40);
  CargoController::curr_res_count = 33;
  must_find("PopUp_Win").set_active(true);
  run("frames 1");
  EXPECT_EQ(must_find<eng::Image>("PopUp_Win/panel/cargo/res_img").sprite.name, "wood")
      << "the popup's icon is the load's, not a brick";
  run("ad complete");
  for (int i = 0; i < 4; ++i) {
    run("call PopUp_Win TrackPopUpWin But_Reward\nwait 0.2");
  }
  EXPECT_EQ(CargoController::curr_res_count, 36);
  // The service reports the same video twice: the second report pays nothing.
  auto& win = must_find<hv::TrackPopUpWin>("PopUp_Win");
  win.res_plus = 3;  // as if offered again
  hv::CargoController::curr_res_count = 35;
  prefs().set_string("ads_placement", "10_money");
  hv::GameController::money = 0;
  run("call GameController AdsController Play_Reward\nwait 0.2");
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
  game_part<hv::AdsController>().RewardedVideoAdRewardedEvent("10_money");
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f) << "one video, one reward";
  // Crates that fell after the finish still count: the bonus never lifts past the load.
  CargoController::curr_res_count = 39;
  win.res_plus = 3;
  win.give_bonus();
  EXPECT_EQ(CargoController::curr_res_count, 40);
}

TEST_F(DeliveryTest, TheWinPopupOffersTheLostCratesUpToThreeForAVideo) {
  struct Case {
    int delivered;
    int res_plus;
    bool offered;
  };
  const Case cases[] = {{10, 0, false}, {8, 2, true}, {3, 3, true}, {12, -2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delivered);
    seed(store_site);
    start_road("Road_2", "brick", 10);
    CargoController::curr_res_count = c.delivered;
    must_find("PopUp_Win").set_active(true);
    run("frames 1");
    auto* win = &must_find<hv::TrackPopUpWin>("PopUp_Win");
    EXPECT_EQ(win->res_plus, c.res_plus);
    EXPECT_EQ(shown("PopUp_Win/panel/but_res_reward"), c.offered);
    EXPECT_EQ(win->t_res_count->text, std::to_string(c.delivered) + "/10");
    EXPECT_EQ(win->t_res_plus->text, std::to_string(c.res_plus));
    if (!c.offered) continue;
    // A video closed early adds nothing; a watched one adds the offer, once.
    run("ad close\nclick PopUp_Win/panel/but_res_reward\nwait 0.2");
    EXPECT_EQ(prefs().get_string("ads_placement"), "plus_res");
    EXPECT_EQ(CargoController::curr_res_count, c.delivered);
    run("ad complete\nclick PopUp_Win/panel/but_res_reward\nwait 0.2");
    EXPECT_EQ(CargoController::curr_res_count, c.delivered + c.res_plus);
    EXPECT_FALSE(shown("PopUp_Win/panel/but_res_reward")) << "the offer is taken";
    EXPECT_EQ(win->t_res_count->text, std::to_string(c.delivered + c.res_plus) + "/10");
    run("click PopUp_Win/panel/but_ok");
    EXPECT_EQ(prefs().get_int("house_1_curr_res_count_0"), 4 + c.delivered + c.res_plus);
  }
}

// A popup opened in a frame starts only in the next one; the frame that opens it is
// already drawn with the run's numbers, its title and its words, never the placeholders.
TEST_F(DeliveryTest, TheResultPopupsAreFilledInTheFrameThatOpensThem) {
  seed(store_site);
  start_road("Road_1", "brick", 5, 1);
  CargoController::curr_res_count = 4;
  const hv::Localisation& loc = game_part<hv::Localisation>();
  // What the finish line does in a physics step of the frame.
  world().deliver_contact(must_find("finish").id(),
                          eng::ContactInfo{must_find("Player").id(), "Player_col"});
  ASSERT_TRUE(shown("PopUp_Win"));
  const std::string win = "PopUp_Win/panel/";
  EXPECT_EQ(text(win + "cargo/t_res_count"), "4/5");
  EXPECT_EQ(text(win + "t_title"), loc.curr_win_title);
  EXPECT_EQ(text(win + "t_reward"), "+4 " + loc.curr_win_reward);
  EXPECT_EQ(text(win + "but_res_reward/t_res_plus"), "1");
  EXPECT_EQ(text(win + "but_res_reward/t_bonus"), loc.curr_bonus);

  must_find("PopUp_Win").set_active(false);
  must_find("PopUp_Lose").set_active(true);
  const std::string lose = "PopUp_Lose/panel/";
  EXPECT_EQ(text(lose + "cargo/t_res_count"), "-5");
  EXPECT_EQ(text(lose + "t_title"), loc.curr_lose_title);
  EXPECT_EQ(text(lose + "t_desc"), loc.curr_lose_desc);
  EXPECT_EQ(text(lose + "but_restart/label"), loc.curr_restart);
}

TEST_F(DeliveryTest, AHouseWithNoNeedListIsCreditedNothingAndTheTownLoads) {
  seed([](eng::PrefStore& p) {
    p.set_int("house_7_all_need_res", 0);
    p.set_string("house_7_need_res_id_0", "brick");    // a leftover beyond the count
    p.set_int("house_9_all_need_res", 2'000'000'000);  // a damaged count
  });
  for (int house : {7, 8, 9}) {
    start_road("Road_1", "brick", 10, house);
    must_find("PopUp_Win").set_active(true);
    run("frames 1\nclick PopUp_Win/panel/but_ok");
    ASSERT_TRUE(finish_scene_change());
    EXPECT_EQ(scene(), "Map");
    EXPECT_FALSE(prefs().has("house_" + std::to_string(house) + "_curr_res_count_0"));
  }
  EXPECT_TRUE(eng::log_contains("house_9_all_need_res is past"));
}

TEST_F(DeliveryTest, TheFinishOpensTheWinPopupAndTheTutorialsHandAtStageNine) {
  struct Case {
    int stage;
    bool hand;
  };
  for (Case c : {Case{9, true}, Case{8, false}, Case{10, false}}) {
    SCOPED_TRACE(c.stage);
    seed([&](eng::PrefStore& p) { p.set_int("tutorial_stage", c.stage); });
    start_road("Road_1", "brick", 5);
    eng::Object* finish = &must_find("finish");
    // Crates and other bodies crossing the line do nothing.
    world().deliver_contact(finish->id(), eng::ContactInfo{must_find("brick_1").id(), ""});
    EXPECT_FALSE(shown("PopUp_Win"));
    world().deliver_contact(finish->id(), eng::ContactInfo{must_find("Player").id(), "Player_col"});
    EXPECT_TRUE(shown("PopUp_Win"));
    EXPECT_EQ(WheelVehicle::brake, 1.0f);
    run("wait 0.5");
    eng::Object* hand = world().find_any("Tutorial/block_10");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->active_in_hierarchy(), c.hand);
    EXPECT_FLOAT_EQ(world().time().scale(), 1.0f);  // the game is not paused
  }
}

TEST_F(DeliveryTest, TheLosePopupsCloseGoesBackToTheTownWithNothingCredited) {
  seed(store_site);
  start_road("Road_2", "brick", 12, 1);
  must_find("PopUp_Lose").set_active(true);
  run("frames 1");
  EXPECT_EQ(must_find<eng::Text>("PopUp_Lose/panel/cargo/t_res_count").text, "-12");
  run("click PopUp_Lose/panel/but_close");
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Map");
  EXPECT_EQ(prefs().get_int("house_1_curr_res_count_0"), 4);
  EXPECT_EQ(prefs().get_int("house_1_curr_res_count_2"), 0);
}

TEST_F(DeliveryTest, ThePopupControllerHoldsTheGameAndTheTownStartsRunning) {
  seed(store_site);
  start_road("Road_3", "brick", 6, 1);
  run("call \"Track PopUp Controller\" TrackPopUpController PopUpLose");
  EXPECT_FLOAT_EQ(world().time().scale(), 0.0f);
  EXPECT_TRUE(shown("PopUp_Lose"));
  must_find("PopUp_Lose").set_active(false);
  run("call \"Track PopUp Controller\" TrackPopUpController PopUpWin\nframes 1");
  EXPECT_TRUE(shown("PopUp_Win"));
  EXPECT_EQ(must_find<eng::Text>("PopUp_Win/panel/cargo/t_res_count").text, "6/6");
  run("click PopUp_Win/panel/but_ok");
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Map");
  EXPECT_FLOAT_EQ(world().time().scale(), 1.0f);
  EXPECT_EQ(prefs().get_int("house_1_curr_res_count_0"), 10);
}

}  // namespace
