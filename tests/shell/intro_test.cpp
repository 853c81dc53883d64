// The title screen: its entry motion at start, the play button's exit, and the
// hand-over to the tutorial or the offline income window by the stored progress.
#include <gmock/gmock.h>

#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "engine/scene/types.h"
#include "engine/ui/widgets.h"
#include "shell/intro_controller.h"
#include "shell_scenes.h"

namespace {

class IntroTest : public test::GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    shell_test::use_shell_data(*this);
    shell_test::write_scene(*this, "Map",
                            {R"({"template": "intro", "name": "Intro"})",
                             R"({"template": "offline_gross", "name": "pop_up_offline_gross"})",
                             R"({"name": "Tutorial", "components": {"TutorialController": {}}})"});
    data().write("scenes/Garage.json", R"({"scene": "Garage", "objects": []})");
  }
  hv::IntroController* intro() {
    eng::Object* o = world().find_any("Intro");
    return o ? o->get<hv::IntroController>() : nullptr;
  }
  glm::vec3 at(const std::string& path) { return must_find(path).local_position(); }
  float fade_alpha() { return must_find<eng::Image>("Intro/intro/fade").alpha(); }
  // Presses play and waits out the exit motion.
  void play() {
    ASSERT_TRUE(run("click Intro/intro/img_play/but_play")) << printed();
    seconds(1.1f);
  }
};

MATCHER_P(Near, v, "") {
  return glm::distance(arg, v) < 0.01f;
}

TEST_F(IntroTest, TitleTruckAndPlayButtonComeInOverTheFadingOverlay) {
  start({.lang = "rus", .intro = true});
  ASSERT_TRUE(intro());
  frames(1);
  EXPECT_TRUE(shown("Intro/intro"));
  const hv::Localisation* loc = hv::game_component<hv::Localisation>();
  ASSERT_TRUE(loc);
  EXPECT_EQ(value("text Intro/intro/img_play/but_play/t_play"), loc->curr_play_for_start);
  EXPECT_EQ(loc->curr_play_for_start, loc->rus_play_for_start);
  // Early in the entry the pieces are still near their hidden places.
  EXPECT_GT(at("Intro/intro/img_title").y, 300.0f);
  EXPECT_LT(at("Intro/intro/img_play").y, -300.0f);
  EXPECT_LT(fade_alpha(), 0.1f);
  seconds(1.6f);
  EXPECT_THAT(at("Intro/intro/img_title"), Near(hv::IntroController::kTitleShown));
  EXPECT_THAT(at("Intro/intro/img_truck"), Near(hv::IntroController::kTruckShown));
  EXPECT_THAT(at("Intro/intro/img_play"), Near(hv::IntroController::kPlayShown));
  EXPECT_NEAR(fade_alpha(), 0.7f, 1e-4f);
  EXPECT_TRUE(shown("Intro"));
}

TEST_F(IntroTest, PlaySendsThePiecesOutOnceAndHidesTheIntro) {
  start({.lang = "eng", .intro = true});
  seconds(1.6f);
  EXPECT_EQ(value("text Intro/intro/img_play/but_play/t_play"),
            hv::game_component<hv::Localisation>()->eng_play_for_start);
  ASSERT_TRUE(run("click Intro/intro/img_play/but_play"));
  // The button is gone at once: a second press cannot happen.
  EXPECT_FALSE(shown("Intro/intro/img_play/but_play"));
  EXPECT_FALSE(try_run("click Intro/intro/img_play/but_play"));
  seconds(0.5f);
  EXPECT_TRUE(shown("Intro")) << "the exit takes one second";
  EXPECT_GT(fade_alpha(), 0.0f);
  seconds(0.6f);
  EXPECT_FALSE(shown("Intro"));
  EXPECT_THAT(at("Intro/intro/img_title"), Near(hv::IntroController::kTitleHidden));
  EXPECT_THAT(at("Intro/intro/img_truck"), Near(hv::IntroController::kTruckHidden));
  EXPECT_THAT(at("Intro/intro/img_play"), Near(hv::IntroController::kPlayHidden));
  EXPECT_EQ(fade_alpha(), 0.0f);
  EXPECT_EQ(eng::prefs().get_int("tutorial_stage"), 1);
}

// The hand-over by the stored progress.
struct HandOverCase {
  const char* what;
  int stage;     // -1: absent; -2: stored as text
  int complete;  // -1: absent
  bool offline;  // the offline income window opens
  int stage_after;
  int complete_after;
};

class IntroHandOver : public IntroTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(IntroHandOver, ByTheStoredStage) {
  const HandOverCase& c = GetParam();
  seed([&](eng::PrefStore& p) {
    if (c.stage >= 0) p.set_int("tutorial_stage", c.stage);
    if (c.stage == -2) p.set_string("tutorial_stage", "5");
    if (c.complete >= 0) p.set_int("tutorial_complite", c.complete);
  });
  start({.lang = "rus", .intro = true});
  seconds(1.6f);
  EXPECT_FALSE(shown("pop_up_offline_gross")) << "not before play is pressed";
  play();
  EXPECT_FALSE(shown("Intro"));
  EXPECT_EQ(shown("pop_up_offline_gross"), c.offline);
  EXPECT_EQ(eng::prefs().get_int("tutorial_stage"), c.stage_after);
  if (c.complete_after < 0) {
    EXPECT_FALSE(eng::prefs().has("tutorial_complite"));
  } else {
    EXPECT_EQ(eng::prefs().get_int("tutorial_complite"), c.complete_after);
  }
  if (c.offline) {
    // Opened with the shared popup motion: the panel rises from below to rest.
    EXPECT_LT(must_find("pop_up_offline_gross/panel").local_position().y, -100.0f);
    seconds(0.5f);
    EXPECT_THAT(must_find("pop_up_offline_gross/panel").local_position(), Near(glm::vec3(0)));
    EXPECT_NEAR(must_find<eng::Image>("pop_up_offline_gross/fade").alpha(), 0.55f, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, IntroHandOver,
    ::testing::Values(
        // A new player: the intro writes stage 0 and the tutorial opens block 1.
        HandOverCase{"new player", -1, -1, false, 1, -1},
        // Finished: the offline income window, never the tutorial.
        HandOverCase{"finished", 999, 1, true, 999, 1},
        // Stopped midway: neither; the tutorial only writes its completion flag.
        HandOverCase{"midway", 5, -1, false, 5, 0},
        // Stage 0 stored (the intro ran, the tutorial never opened): the tutorial starts.
        HandOverCase{"stage 0 stored", 0, -1, false, 1, -1},
        // A stage stored as text reads as absent: the player starts as a new one.
        HandOverCase{"stage of another type", -2, -1, false, 1, -1}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(IntroTest, WithoutTutorialOrOfflineWindowThePlayerStillGetsIn) {
  shell_test::write_scene(*this, "Map", {R"({"template": "intro", "name": "Intro"})"});
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
  });
  start({.lang = "rus", .intro = true});
  seconds(1.6f);
  play();
  EXPECT_FALSE(shown("Intro"));
  EXPECT_TRUE(eng::log_contains("no offline income window"));
}

TEST_F(IntroTest, ReturningToTheStartSceneDoesNotStartItAgain) {
  data().write("scenes/Garage.json",
               R"({"scene": "Garage", "objects": [)" + shell_test::top_bar() + "]}");
  start({.lang = "rus", .intro = true});
  seconds(1.6f);
  play();
  ASSERT_TRUE(run("call UI_end_to_end EndToEnd But_Change_Car"));
  ASSERT_TRUE(finish_scene_change());
  ASSERT_TRUE(run("call UI_end_to_end EndToEnd But_Map"));
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(value("scene"), "Map");
  EXPECT_TRUE(shown("Intro"));
  EXPECT_FALSE(shown("Intro/intro")) << "the title screen stays hidden";
}

TEST_F(IntroTest, AGlobalTweenClearDuringTheExitStillHandsOver) {
  start({.lang = "rus", .intro = true});
  seconds(1.6f);
  ASSERT_TRUE(run("click Intro/intro/img_play/but_play"));
  seconds(0.3f);
  app().world().tweens().clear_all();
  seconds(1.0f);
  EXPECT_FALSE(shown("Intro")) << "the title screen does not stay over the game";
  EXPECT_EQ(eng::prefs().get_int("tutorial_stage"), 1);
}

TEST(IntroData, UnknownEasingNamesAreReported) {
  hv::IntroController c;
  c.ease_enter = "outBack";
  c.ease_exit = "slowly";
  std::vector<std::pair<std::string, std::string>> problems;
  c.check_data(problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].first, "ease_exit");
}

}  // namespace
