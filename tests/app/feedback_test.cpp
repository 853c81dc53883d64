// The game answers what the player does, as a player sees and hears it: every button of
// every scene presses, looks pressed and clicks; collections, purchases, windows, lost
// crates and the ends of a run are heard; scene changes are covered by their loading screen;
// coins fly to a wallet that counts them up; the phone rings until it is answered.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/button_anim_controller.h"
#include "core/coin_flight.h"
#include "core/confetti.h"
#include "core/game_audio.h"
#include "core/scene_change.h"
#include "core/sound_controller.h"
#include "engine/platform/rewarded_video.h"
#include "engine/scene/json.h"
#include "engine/ui/ui_system.h"
#include "shell/tutorial_controller.h"
#include "support/game_harness.h"
#include "support/saved_records.h"

namespace {

using hv::GameController;

class FeelTest : public test::GameHarness {
 protected:
  // The clips started since the last call, through the driver.
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    for (const auto& n : value("sounds")) out.push_back(n.get<std::string>());
    return out;
  }
  static bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
  // Every button of the scene, shown or not.
  std::vector<eng::Button*> buttons() {
    std::vector<eng::Button*> all;
    for (eng::Object* r : world().roots()) r->get_all_in_children(all, true);
    return all;
  }
  // A transparent touch area (the garage's turntable) is no button to see.
  static bool touch_area(const eng::Button& b) {
    const eng::Image* img = b.object().get<eng::Image>();
    return img && img->color.a == 0.0f && img->sprite.name.empty();
  }
  const eng::UiItem* item(const std::string& path) {
    app().ui().layout(world());
    return app().ui().item_of(must_find(path).id());
  }
  static void town_with_a_house(eng::PrefStore& p) {
    p.set_int("tutorial_complite", 1);
    p.set_int("tutorial_stage", 999);
    p.set_float("money", 2000);
    test::store_built_house(p, 0, 0, 2.0f);
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Доска", "wood", 0, 10, 0);
    p.set_float("house_0revenue", 500);
  }
};

// Under a real finger, on every scene: each button a player can press when the scene has
// opened shrinks and darkens while held, and its click is heard (the driver's sounds).
TEST_F(FeelTest, EveryPressableButtonOfEverySceneShrinksDarkensAndClicksUnderAFinger) {
  for (const std::string& name : hv::load_build_list()) {
    SCOPED_TRACE(name);
    seed(town_with_a_house);
    auto fresh = [&] {
      // A road as a player reaches it: with a delivery bought for it.
      if (name.rfind("Road_", 0) == 0)
        start_road(name, "brick", 10);
      else
        start({.scene = name});
      seconds(1.0f);  // the scene's own opening animations are over
    };
    fresh();
    std::vector<std::string> paths;
    for (eng::Button* b : buttons())
      if (!touch_area(*b) && app().ui().why_not_clickable(world(), b->object()).empty())
        paths.push_back(b->object().path());
    EXPECT_GE(paths.size(), 3u) << "buttons a player can press here";
    for (const std::string& path : paths) {
      SCOPED_TRACE(path);
      // A button that an earlier press covered, hid or took away: the scene again, fresh.
      eng::Object* o = world().find_any(path);
      if (scene() != name || !o || !app().ui().why_not_clickable(world(), *o).empty()) {
        stop();
        eng::RewardedVideoService::instance().reset();  // a video the press started
        seed(town_with_a_house);
        fresh();
        o = world().find_any(path);
      }
      ASSERT_NE(o, nullptr);
      const glm::vec3 rest = o->local_scale();
      heard();
      run("press " + test::quoted(path) + "\nframes 12");
      EXPECT_LT(o->local_scale().x, rest.x * 0.95f) << "smaller while held";
      const eng::UiItem* it = item(path);
      ASSERT_NE(it, nullptr);
      EXPECT_LT(it->tint.r, 1.0f) << "darker while held";
      run("release " + test::quoted(path) + "\nframes 1");
      EXPECT_TRUE(has(heard(), "click")) << "its click";
    }
    stop();
  }
}

// Every button, shown now or in a window: the parts that make it answer.
TEST_F(FeelTest, EveryButtonOfEverySceneAnimatesLooksPressedAndClicks) {
  for (const std::string& scene : hv::load_build_list()) {
    SCOPED_TRACE(scene);
    start({.scene = scene});
    int checked = 0;
    for (eng::Button* b : buttons()) {
      eng::Object& o = b->object();
      if (touch_area(*b)) continue;
      ++checked;
      EXPECT_NE(o.get<hv::ButtonAnimController>(), nullptr) << o.path() << ": no press animation";
      EXPECT_LT(b->pressed_tint.r, 1.0f) << o.path() << ": no darker look while held";
      EXPECT_LT(b->disabled_tint.r, 1.0f) << o.path() << ": no greyed look";
      const hv::SoundController* s = o.get<hv::SoundController>();
      ASSERT_NE(s, nullptr) << o.path() << ": no click sound";
      EXPECT_EQ(s->but_sound, "click") << o.path();
      // Bound to its own click, or to its press when it is held (the pedals).
      bool bound = false;
      for (const auto* list : {&b->on_click, &b->on_press})
        for (const eng::Binding& c : *list)
          bound = bound || (c.component == "SoundController" && c.call == "Button_Sound" &&
                            c.target.id() == o.id());
      EXPECT_TRUE(bound) << o.path() << ": its click sound is bound to no event of its own";
    }
    EXPECT_GT(checked, 5);
    stop();
  }
}

TEST_F(FeelTest, APressShrinksAndDarkensTheButtonAndItsClickIsHeard) {
  seed(town_with_a_house);
  start();
  const std::string opener = "\"Shop PopUp/but_open\"";
  heard();
  run("press " + opener + "\nwait 0.3");
  eng::Object& b = must_find("Shop PopUp/but_open");
  EXPECT_NEAR(b.local_scale().x, 0.9f, 0.01f) << "a little smaller while held";
  EXPECT_LT(item("Shop PopUp/but_open")->tint.r, 1.0f) << "and darker";
  EXPECT_LT(item("Shop PopUp/but_open/t_caption")->tint.r, 1.0f) << "its label with it";
  run("release " + opener + "\nwait 0.3");
  EXPECT_NEAR(b.local_scale().x, 1.0f, 0.01f);
  EXPECT_EQ(item("Shop PopUp/but_open")->tint, glm::vec4(1));
  // A click is heard, and the window it opens whooshes in.
  run("click \"Shop PopUp/gl_canvas/but_close\"");
  run("click " + opener);
  std::vector<std::string> s = heard();
  EXPECT_TRUE(has(s, "click"));
  EXPECT_TRUE(has(s, "whoosh"));
  // With the sound switched off, nothing plays.
  hv::set_sound_on(false);
  run("click \"Shop PopUp/gl_canvas/but_close\"");
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(prefs().get_int(hv::kSoundSwitchKey), 0);
}

TEST_F(FeelTest, ACollectionAPurchaseAWindowALostCrateAWinAndALossAreHeard) {
  seed(town_with_a_house);
  start();
  seconds(0.5f);
  EXPECT_TRUE(has(heard(), "music_town")) << "the town has its music";
  run("click " + test::site(0) + "but_money_give");
  EXPECT_TRUE(has(heard(), "coins")) << "a collection rings coins";
  run("click " + test::site(1) + "but_pop_up_buy_plant");
  EXPECT_TRUE(has(heard(), "whoosh")) << "the house shop slides in";
  seconds(0.5f);
  run("click pop_up_buy_houses/panel/kind_0/but_money");
  EXPECT_TRUE(has(heard(), "buy")) << "a purchase";
  stop();

  start_road("Road_1", "brick", 10);
  std::vector<std::string> road = heard();
  EXPECT_TRUE(has(road, "music_road"));
  EXPECT_TRUE(has(road, "engine")) << "the truck's engine runs";
  eng::Object* crate = world().find("brick_1");
  eng::Object* ground = world().find_with_tag("ground");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(ground, nullptr);
  world().deliver_contact(crate->id(), {ground->id(), "ground"});
  frames(1);
  EXPECT_TRUE(has(heard(), "crate_lost")) << "a lost crate thuds";
  must_find("PopUp_Win").set_active(true);
  frames(2);
  EXPECT_TRUE(has(heard(), "success")) << "the win's sting";
  must_find("PopUp_Win").set_active(false);
  must_find("PopUp_Lose").set_active(true);
  frames(2);
  EXPECT_TRUE(has(heard(), "failure")) << "the loss's sting";
}

TEST_F(FeelTest, TheLoadingScreenFadesInOverTheOldSceneAndTheCurtainOutOverTheNew) {
  seed(town_with_a_house);
  start();
  run("call UI_end_to_end EndToEnd But_Change_Car");
  eng::Object& overlay = must_find("pop_up_loading");
  EXPECT_TRUE(overlay.active_in_hierarchy());
  // The old scene stays while its loading screen fades in, drawn in those frames.
  float last = -1;
  int covered_frames = 0;
  while (scene() == "Map" && covered_frames < 60) {
    auto* g = overlay.get<eng::CanvasGroup>();
    ASSERT_NE(g, nullptr);
    EXPECT_GE(g->alpha, last);
    last = g->alpha;
    const eng::UiItem* back = item("pop_up_loading/back");
    ASSERT_NE(back, nullptr) << "laid out, so drawn";
    if (g->alpha > 0) ++covered_frames;
    frames(1);
  }
  EXPECT_EQ(scene(), "Garage");
  EXPECT_GE(covered_frames, 10) << "a fade, not a cut";
  EXPECT_FLOAT_EQ(last, 1.0f) << "the old scene goes only once it is covered";
  // The curtain covers the new scene's first frame and fades out over it.
  eng::Object& curtain = must_find("GameController/UI_curtain");
  ASSERT_TRUE(curtain.active_in_hierarchy());
  float a0 = curtain.get<eng::CanvasGroup>()->alpha;
  EXPECT_GT(a0, 0.9f);
  seconds(0.15f);
  EXPECT_LT(curtain.get<eng::CanvasGroup>()->alpha, a0);
  EXPECT_TRUE(hv::scene_change_running());
  EXPECT_TRUE(try_run("click UI_end_to_end/bar/but_go_map")) << "the uncovering lets taps through";
  // A second change asked for while one covers the screen is the same tap twice: one change.
  run("call UI_end_to_end EndToEnd But_Change_Car");
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Map");
  EXPECT_FALSE(curtain.active_in_hierarchy());
  // A game held still by the settings window changes scenes all the same (real time).
  world().time().set_scale(0.0f);
  run("call UI_end_to_end EndToEnd But_Change_Car");
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Garage");
}

TEST_F(FeelTest, CollectedCoinsFlyToTheWalletWhichCountsUpAsTheyLand) {
  seed(town_with_a_house);
  start();
  seconds(0.5f);
  ASSERT_EQ(text("UI_end_to_end/bar/money/t_money"), "2000");
  run("click " + test::site(0) + "but_money_give");
  EXPECT_FLOAT_EQ(GameController::money, 2500.0f) << "the wallet itself has it at once";
  EXPECT_GT(hv::coins_in_flight(), 3);
  EXPECT_EQ(text("UI_end_to_end/bar/money/t_money"), "2000") << "none has landed yet";
  // The coins close in on the wallet's chip, and it counts up as they land.
  glm::vec2 wallet;
  ASSERT_TRUE(hv::wallet_screen_point(hv::Currency::money, &wallet));
  std::set<std::string> shown_values;
  float nearest = 1e9f;
  for (int f = 0; f < 90 && hv::coins_in_flight() > 0; ++f) {
    frames(1);
    shown_values.insert(text("UI_end_to_end/bar/money/t_money"));
    app().ui().layout(world());
    for (size_t i = 0; i < must_find("GameController/UI_fx").child_count(); ++i) {
      eng::Object* c = must_find("GameController/UI_fx").child(i);
      if (!c || !c->active_self()) continue;
      if (const eng::UiItem* it = app().ui().item_of(c->id()))
        nearest = std::min(nearest, glm::distance(it->rect.centre(), wallet));
    }
  }
  EXPECT_EQ(hv::coins_in_flight(), 0);
  frames(1);  // the bar shows what the last landing counted on the next frame
  EXPECT_EQ(text("UI_end_to_end/bar/money/t_money"), "2500");
  EXPECT_LT(nearest, 40.0f) << "the coins reach the wallet";
  shown_values.erase("2000");
  shown_values.erase("2500");
  EXPECT_GE(shown_values.size(), 2u) << "the number rises in steps as the coins land";
}

TEST_F(FeelTest, ThePhoneRingsAndShakesUntilAnsweredAndTheHandBobs) {
  start({.intro = true});
  seconds(1.0f);
  run("click Intro/intro/img_play/but_play");
  heard();
  // It rings in bursts while it shakes, with a cue of what to do.
  bool turned = false;
  for (int f = 0; f < 240; ++f) {
    frames(1);
    if (const eng::UiItem* it = item("Tutorial/block_1/phone"); it && std::fabs(it->angle) > 0.02f)
      turned = true;
  }
  EXPECT_TRUE(turned) << "the phone shakes on screen";
  std::vector<std::string> rings = heard();
  EXPECT_GE(std::count(rings.begin(), rings.end(), "phone_ring"), 2);
  EXPECT_TRUE(shown("Tutorial/block_1/cue"));
  EXPECT_EQ(text("Tutorial/block_1/cue/t_cue"), "Tap to answer");
  // A tap lands on it, turned or not; then it stops ringing.
  run("click Tutorial/block_1/phone");
  EXPECT_FALSE(shown("Tutorial/block_1/cue"));
  heard();
  seconds(2.5f);
  EXPECT_FALSE(has(heard(), "phone_ring"));
  // A pointing hand taps up and down over its control.
  must_find("Tutorial/block_2").set_active(true);
  eng::Object& hand = must_find("Tutorial/block_2/hand");
  must_find<hv::TutorialHand>("Tutorial/block_2/hand").pointing = true;
  float low = 1e9f, high = -1e9f;
  for (int f = 0; f < 60; ++f) {
    frames(1);
    low = std::min(low, hand.local_position().y);
    high = std::max(high, hand.local_position().y);
  }
  EXPECT_GT(high - low, 5.0f) << "the hand bobs";
}

TEST_F(FeelTest, TheWinPopupCelebratesAndTheLosePopupSaysWhatHappened) {
  start_road("Road_1", "brick", 10);
  hv::CargoController::curr_res_count = 8;
  must_find("PopUp_Win").set_active(true);
  frames(3);
  EXPECT_EQ(text("PopUp_Win/panel/t_title"), "Delivered!");
  EXPECT_EQ(text("PopUp_Win/panel/cargo/t_res_count"), "8/10");
  EXPECT_EQ(text("PopUp_Win/panel/t_reward"), "+8 crates for the house");
  EXPECT_EQ(text("PopUp_Win/panel/but_res_reward/t_bonus"), "bonus");
  auto& confetti = must_find<hv::Confetti>("PopUp_Win/confetti");
  EXPECT_GT(confetti.pieces_flying(), 20);
  // Crates lost after the finish lower what the house gets.
  hv::CargoController::curr_res_count = 7;
  frames(1);
  EXPECT_EQ(text("PopUp_Win/panel/t_reward"), "+7 crates for the house");
  seconds(3.0f);
  EXPECT_EQ(confetti.pieces_flying(), 0) << "it falls and is gone";
  // The panel is opaque: nothing of the road shows through it.
  EXPECT_EQ(must_find<eng::Image>("PopUp_Win/panel").color.a, 1.0f);
  // Beside the bonus offer, the OK stands right of the middle.
  EXPECT_GT(item("PopUp_Win/panel/but_ok")->rect.centre().x,
            item("PopUp_Win/panel")->rect.centre().x + 50.0f);

  must_find("PopUp_Win").set_active(false);
  must_find("PopUp_Lose").set_active(true);
  frames(2);
  EXPECT_EQ(text("PopUp_Lose/panel/t_title"), "Crashed!");
  EXPECT_EQ(text("PopUp_Lose/panel/but_restart/label"), "Restart");
  EXPECT_EQ(text("PopUp_Lose/panel/but_close/label"), "Town");
  EXPECT_EQ(must_find<eng::Image>("PopUp_Lose/panel").color.a, 1.0f);
}

TEST_F(FeelTest, WithNothingLostTheWinPopupsOkStandsAloneInTheMiddle) {
  start_road("Road_1", "brick", 10);
  hv::CargoController::curr_res_count = hv::CargoController::load_res_count;
  must_find("PopUp_Win").set_active(true);
  frames(2);
  EXPECT_FALSE(shown("PopUp_Win/panel/but_res_reward")) << "no bonus to offer";
  EXPECT_NEAR(item("PopUp_Win/panel/but_ok")->rect.centre().x,
              item("PopUp_Win/panel")->rect.centre().x, 1.0f);
}

TEST_F(FeelTest, TheSettingsSwitchSoundAndMusicAndTheChoiceIsKept) {
  seed(town_with_a_house);
  start();
  seconds(1.0f);
  EXPECT_GT(hv::music_level(), 0.9f);
  run("click PopUp_Settings/but_settings\nwait 0.6");
  EXPECT_TRUE(shown("PopUp_Settings/panel/but_music/toggle_music"));
  EXPECT_EQ(text("PopUp_Settings/panel/but_music/t_caption"), "Music");
  EXPECT_EQ(text("PopUp_Settings/panel/but_sound/t_caption"), "Sound");
  run("click PopUp_Settings/panel/but_music\nwait 0.6");
  EXPECT_FALSE(shown("PopUp_Settings/panel/but_music/toggle_music"));
  EXPECT_EQ(prefs().get_int(hv::kMusicSwitchKey), 0);
  EXPECT_LT(hv::music_level(), 0.01f) << "faded out, though the game is held";
  stop();
  start();
  seconds(1.0f);
  EXPECT_FALSE(hv::music_on()) << "the choice is kept";
  EXPECT_FALSE(has(heard(), "music_town"));
  EXPECT_TRUE(hv::sound_on());
}

}  // namespace
