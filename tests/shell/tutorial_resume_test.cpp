// A player who quits the tutorial at any stage finds the block of that stage on the next
// start, gets the gift once, and can finish it: the land goes on sale and the offline
// window pays on the return after. One case per stage, each played from an empty store by
// a player who follows the tutorial's own hands and phones, on the real scenes.
#include <set>
#include <string>

#include "core/game_controller.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "engine/ui/ui_system.h"
#include "land/offline_gross.h"
#include "shell/tutorial_controller.h"
#include "support/game_harness.h"
#include "support/texts_fit.h"
#include "town/house_controller.h"
#include "town/resource_shop_controller.h"

namespace {

using test::quoted;

bool is_phone_block(int n) {
  for (int p : {1, 4, 9, 11, 13, 17, 18})
    if (p == n) return true;
  return false;
}

class TutorialResume : public test::GameHarness, public ::testing::WithParamInterface<int> {
 protected:
  int stage() { return eng::prefs().get_int("tutorial_stage"); }
  bool finished() { return stage() == 999 && eng::prefs().get_int("tutorial_complite") == 1; }
  std::string block_path(int n) { return "Tutorial/block_" + std::to_string(n); }
  int open_block() {
    for (int n = 1; n <= 18; ++n)
      if (shown(block_path(n))) return n;
    return 0;
  }
  int gifts() {
    int n = 0;
    for (const std::string& l : eng::log_lines()) n += l == "Tutorial gift: 3000";
    return n;
  }

  // The title screen, its play button: the intro hands over to the tutorial or the offline window.
  void press_play() {
    eng::Object* intro = world().find_any("Intro");
    ASSERT_NE(intro, nullptr);
    intro->set_active(true);
    run("call Intro IntroController Start_Intro");
    seconds(2.0f);
    run("click Intro/intro/img_play/but_play");
  }

  // Game time passes until the stage to stop at is reached.
  bool wait(float s) {
    return run_until(s, [&] { return stop_at_ >= 0 && stage() == stop_at_; });
  }
  bool click(const std::string& path) { return try_run("click " + quoted(path)); }

  // One thing a player does who follows the tutorial: the phone's next page, the control
  // its hand points at, the road when no block asks for anything. False when it is over.
  bool step() {
    if (finished()) return false;
    const std::string sc = scene();
    const bool road = sc.rfind("Road_", 0) == 0;
    if (!road) driving_ = false;
    if (shown("PopUp_Lose")) {
      run("autodrive off");
      driving_ = false;
      click("PopUp_Lose/panel/but_close");
      wait(1.0f);
      return true;
    }
    const int n = open_block();
    if (n == 1) {
      bool ringing = value("get Tutorial/block_1/phone TutorialPhone call") == true &&
                     value("get Tutorial/block_1/phone TutorialPhone dialog") == false;
      if (ringing)
        click(block_path(1) + "/phone");
      else
        click(block_path(1) + "/place_text/but_next");
      wait(0.5f);
      return true;
    }
    if (n != 0 && is_phone_block(n)) {
      if (!click(block_path(n) + "/place_text/but_next")) wait(0.3f);
      wait(0.3f);
      return true;
    }
    if (n != 0) {
      auto* hand = world().find_any(block_path(n) + "/hand");
      auto* h = hand ? hand->get<hv::TutorialHand>() : nullptr;
      app().ui().layout(world());
      eng::Object* target = h ? h->shown_target() : nullptr;
      if (!target) {
        wait(0.3f);
        return true;
      }
      const std::string path = target->path();
      if (road) {  // block 16: the gas pedal, held
        run("autodrive off");
        driving_ = false;
        run("press " + quoted(path));
        wait(0.2f);
        run("release " + quoted(path));
      } else if (path.size() > 8 && path.compare(path.size() - 8, 8, "but_plus") == 0) {
        plus_as_needed(n, path);
      } else {
        click(path);
      }
      wait(0.6f);
      return true;
    }
    if (road) {
      if (shown("PopUp_Win")) {  // after block 17: the rest of the crates arrived
        run("autodrive off");
        driving_ = false;
        click("PopUp_Win/panel/but_ok");
        wait(1.0f);
      } else if (!driving_) {
        run("autodrive careful");
        driving_ = true;
        wait(0.5f);
      } else {
        wait(0.5f);
      }
      return true;
    }
    wait(0.5f);  // a construction playing, a phone sliding away
    return true;
  }

  // Block 7 asks for ten crates; the way to the second delivery for what is still missing.
  void plus_as_needed(int block, const std::string& plus) {
    int want = 10;
    if (block != 7) {
      const std::string material =
          value("get SceneController ResourceShopController active_res_id").get<std::string>();
      eng::Object* o =
          world().find("Place_" + std::to_string(hv::ResourceShopController::house_id));
      const auto* house = o ? o->get<hv::HouseController>() : nullptr;
      want = 0;
      if (house)
        for (int i = 0; i < house->rows(); ++i)
          if (house->need_res_id[i] == material)
            want = std::max(want, house->need_res_count[i] - house->curr_res_count[i]);
      want = std::max(want, 1);
    }
    for (int i = 0; i < want && (block != 7 || stage() == 7); ++i)
      if (!click(plus)) break;
  }

  // Plays until the stage or the end; false when neither came.
  bool play(int until_stage) {
    stop_at_ = until_stage;
    for (int i = 0; i < 1500; ++i) {
      if (until_stage >= 0 && stage() == until_stage) return true;
      if (!step()) return until_stage < 0;
    }
    return false;
  }

  int stop_at_ = -1;
  bool driving_ = false;
};

// What the next start shows after a quit at a stage, and the stage it stands at then.
struct Resumed {
  int block, stage;
};
Resumed resumed_at(int s) {
  switch (s) {
    case 0:
      return {1, 1};  // the intro wrote 0 for a new player: the call comes
    case 9:
      return {5, 5};  // the first crates never arrived: back to the site window
    case 10:
      return {11, 11};  // quit at the win popup: the town's houses go on from there
    case 13:
    case 14:
      return {12, 12};  // the truck not yet taken: the garage again
    case 15:
      return {16, 16};  // taken: on to the second delivery, guided in the town
    case 17:
      return {16, 17};  // its crates not all there: the same guide, the stage kept
    default:
      return {s, s};
  }
}

TEST_P(TutorialResume, QuitAtTheStageStartAgainAndFinish) {
  const int quit_at = GetParam();
  SCOPED_TRACE("quit at stage " + std::to_string(quit_at));
  start({.lang = "eng"});
  int gifts_before = 0;
  if (quit_at == 0) {
    eng::prefs().set_int("tutorial_stage", 0);  // written by the intro's play, just before the call
  } else {
    press_play();
    ASSERT_TRUE(play(quit_at)) << "the stage was never reached; at " << stage();
    gifts_before = gifts();
  }
  stop();

  start({.lang = "eng"});
  seconds(0.1f);
  press_play();
  seconds(2.0f);
  const Resumed want = resumed_at(quit_at);
  for (int n = 1; n <= 18; ++n) {
    EXPECT_EQ(shown(block_path(n)), n == want.block) << "block " << n;
  }
  EXPECT_EQ(stage(), want.stage);
  if (quit_at >= 2) {
    EXPECT_EQ(gifts_before, 1) << "the gift was paid before the quit";
  }

  ASSERT_TRUE(play(-1)) << "the tutorial did not reach its end; at stage " << stage();
  EXPECT_EQ(gifts_before + gifts(), 1) << "the gift is paid exactly once";
  for (int t = 1; t <= 12; ++t)
    EXPECT_EQ(value("active \"Территория " + std::to_string(t) + "/land_canvas/anchor/but_buy\""),
              true)
        << "territory " << t << " is for sale";

  // Back an hour and a half later: the title screen leads to the offline window, which pays.
  eng::clock_hold(true);
  stop();
  eng::clock_advance(5400);
  start({.lang = "eng"});
  press_play();
  seconds(2.0f);
  ASSERT_TRUE(shown("pop_up_offline_gross"));
  EXPECT_EQ(value("text @OfflineGross.t_timer"), "01:30:00/03:00:00");
  auto* offline = world().find_component<hv::OfflineGross>();
  ASSERT_NE(offline, nullptr);
  EXPECT_GT(offline->cost, 0.0f) << "the tutorial's house earned while the game was closed";
  float before = hv::GameController::money;
  run("click pop_up_offline_gross/panel/but_ok");
  seconds(1.0f);
  EXPECT_FLOAT_EQ(hv::GameController::money, before + offline->cost);
  EXPECT_FALSE(shown("pop_up_offline_gross"));
}

// The stages that lost the tutorial for good on a quit come first.
INSTANTIATE_TEST_SUITE_P(EveryStage, TutorialResume,
                         ::testing::Values(1, 4, 11, 18, 0, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15,
                                           16, 17),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "stage_" + std::to_string(i.param);
                         });

// A new player who follows the whole tutorial, in each language, sees every text inside its
// box at every step (its phone's talk, the hands' hints, the windows they open, the roads).
// As found: "Нажмите, чтобы ответить" ran out of the ringing phone's cue on both sides.
class TutorialTexts : public TutorialResume {};

TEST_F(TutorialTexts, EveryStepsTextsFitTheirBoxesInBothLanguages) {
  for (const char* lang : {"rus", "eng"}) {
    SCOPED_TRACE(lang);
    start({.lang = lang});
    press_play();
    std::set<std::string> seen;  // each fault once
    int steps = 0;
    while (step() && ++steps < 1500)
      for (const std::string& out : test::texts_out_of_their_boxes(app().ui(), world()))
        if (seen.insert(out).second) ADD_FAILURE() << "stage " << stage() << ": " << out;
    EXPECT_TRUE(finished()) << "the tutorial reached its end; at stage " << stage();
    stop();
  }
}

}  // namespace
