// Every kind of scene change, in a real window: the old scene's loading screen is drawn,
// fading in, before the old scene goes, and the new scene opens under the same cover.
// Needs a display (run under Xvfb). HV_KEEP_SHOTS=DIR keeps the screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "engine/ui/widgets.h"
#include "support/window_game.h"

namespace {

using test::Png;

// A town with a building site that needs bricks, a player past the tutorial.
void write_store(const std::string& path) {
  std::filesystem::remove(path);
  eng::PrefStore& p = eng::prefs();
  p.open(path);
  p.set_int("tutorial_complite", 1);
  p.set_int("tutorial_stage", 999);
  p.set_float("money", 5000);
  p.set_string("lang", "eng");
  const std::string k = "house_0_";
  p.set_int(k + "house_buying", 1);
  p.set_int(k + "plant_active", 1);
  p.set_int(k + "buying_house_id", 0);
  p.set_int(k + "all_need_res", 1);
  p.set_string(k + "need_res_name_0", "Кирпич");
  p.set_string(k + "need_res_id_0", "brick");
  p.set_int(k + "need_res_count_0", 10);
  p.set_int(k + "curr_res_count_0", 0);
  p.set_int(k + "res_id_0", 5);
  p.close();
}

class SceneChangeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<test::WindowGame>("change_win");
    write_store(game_->store_path());
    hv::Options o;
    o.lang = "eng";
    o.first_scene = "Garage";
    ASSERT_TRUE(game_->start(o));
    run("wait 1");
  }
  void TearDown() override { game_.reset(); }
  void run(const std::string& script) { ASSERT_TRUE(game_->run(script)); }
  std::string scene() { return game_->world().scene_name(); }
  Png shot(const std::string& name) { return game_->shot(name); }
  // The colour of the loading screen's backdrop at `path`, 0..255.
  glm::ivec3 cover_colour(const std::string& path) {
    eng::Object* o = game_->world().find_any(path);
    const eng::Image* img = o ? o->get<eng::Image>() : nullptr;
    EXPECT_NE(img, nullptr) << path;
    if (!img) return {};
    return glm::ivec3(glm::round(glm::vec3(img->color) * 255.0f));
  }
  static bool near(glm::ivec3 a, glm::ivec3 b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  // Starts a change with `trigger`, then watches the frames: the cover must be drawn over
  // the old scene before it goes, fading in, and over the new scene as it comes. `to` empty:
  // any other scene (a road is drawn at random).
  // `at`: a window pixel that shows the old scene brightly (below the middle by default,
  // clear of the loading screens' words and pictures; a popup's green button).
  void change(const std::string& label, const std::string& trigger, const std::string& cover,
              const std::string& to, glm::ivec2 at = {640, 600}) {
    SCOPED_TRACE(label);
    // An object of the old scene: it is gone once the scene has changed (a reload too).
    eng::ObjRef old_scene(game_->world().find("UI_end_to_end"));
    ASSERT_TRUE(old_scene);
    const std::string from = scene();
    const glm::ivec3 colour = cover_colour(cover);
    const int x = at.x, y = at.y;
    const glm::ivec3 before = shot(label + "_0_before").at(x, y);
    run(trigger);
    int covered = 0, fading = 0, k = 0;
    while (old_scene.get() && k < 60) {
      glm::ivec3 c = shot(label + "_1_covering_" + std::to_string(k++)).at(x, y);
      if (near(c, colour, 14))
        ++covered;
      else if (!near(c, before, 6))
        ++fading;
      run("frames 1");
    }
    ASSERT_FALSE(old_scene.get()) << "the scene changed";
    if (to.empty())
      EXPECT_NE(scene(), from);
    else
      EXPECT_EQ(scene(), to);
    EXPECT_GE(covered, 1) << "the loading screen covers the old scene in a drawn frame";
    EXPECT_GE(fading, 1) << "and fades in: a frame between the scene and the cover";
    // The new scene opens under the same cover, then shows.
    Png first = shot(label + "_2_new_scene");
    EXPECT_TRUE(near(first.at(x, y), colour, 14)) << "the curtain over the new scene";
    run("wait 0.6");
    Png after = shot(label + "_3_after");
    EXPECT_FALSE(near(after.at(x, y), colour, 6)) << "the new scene shows";
  }
  void buy_bricks() {
    run("wait 1\nclick Place_0/site_canvas/anchor/but_pop_up_build_house\nwait 1\n"
        "click pop_up_house_build/panel_build/canvas_build_house/row_0/img_res\nwait 1\n"
        "click pop_up_res_shop/panel/but_plus\nclick pop_up_res_shop/panel/but_plus");
  }

  std::unique_ptr<test::WindowGame> game_;
};

// Three tests, each well inside a test's time limit under the sanitizers (a screenshot a
// frame is slow there).
TEST_F(SceneChangeWindow, TheTopBarsAndTheSettingsChangesDrawTheirLoadingScreens) {
  // The garage's way back to town, its top bar's way in, the settings window's way back.
  change("garage_to_town", "click UI_end_to_end/bar/but_go_map", "ui/loading", "Map");
  run("wait 0.5");
  change("town_to_garage", "click UI_end_to_end/bar/but_garage", "pop_up_loading/back", "Garage");
  change("settings_to_town",
         "click PopUp_Settings/but_settings\nwait 0.6\n"
         "click PopUp_Settings/panel/but_map",
         "PopUp_Settings/loading", "Map");
}

TEST_F(SceneChangeWindow, ADeliveryARestartAndALostRunDrawTheirLoadingScreens) {
  run("click UI_end_to_end/bar/but_go_map\nwait 1.5");
  // A delivery bought in the town sends the truck onto a road.
  buy_bricks();
  change("town_to_road", "click pop_up_res_shop/panel/but_buy_money", "pop_up_loading/back", "");
  const std::string road = scene();
  ASSERT_EQ(road.rfind("Road_", 0), 0u) << road;
  // The lose popup's restart (a watched video) reloads the road; its close goes to town.
  run("wait 1\ncall \"Track PopUp Controller\" TrackPopUpController PopUpLose\nad complete");
  change("road_restart", "click PopUp_Lose/panel/but_restart", "pop_up_loading/back", road,
         {640 - 140, 360 + 150});
  run("wait 1\ncall \"Track PopUp Controller\" TrackPopUpController PopUpLose");
  change("road_to_town_lost", "click PopUp_Lose/panel/but_close", "pop_up_loading/back", "Map",
         {640 + 140, 360 + 150});
}

TEST_F(SceneChangeWindow, AWonRunDrawsItsLoadingScreenOnTheWayToTown) {
  run("click UI_end_to_end/bar/but_go_map\nwait 1.5");
  buy_bricks();
  run("click pop_up_res_shop/panel/but_buy_money\nwait 2");
  ASSERT_EQ(scene().rfind("Road_", 0), 0u) << scene();
  // Tapped once it is on screen: the OK takes the middle when there is no bonus to offer.
  run("wait 1\ncall \"Track PopUp Controller\" TrackPopUpController PopUpWin\nwait 0.5");
  // The win popup's OK credits the house and goes to town.
  change("road_to_town_won", "click PopUp_Win/panel/but_ok", "pop_up_loading/back", "Map",
         {640, 360 + 150});
}

}  // namespace
