// The game's scenes in a window, as a player first sees them: the town (new, and grown:
// near and from above), the garage and each road, at the start and part of the way along;
// none is drawn with large areas of near-black. Needs a display (run under Xvfb).
#include <gtest/gtest.h>

#include <memory>

#include "app/autodrive.h"
#include "core/cargo_controller.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "support/content_lists.h"
#include "support/window_game.h"

namespace {

// The share of a screenshot's pixels whose every channel is below `level` (all of them for
// a shot that could not be read).
double dark_share(const test::Png& shot, int level) {
  if (shot.w <= 0 || shot.h <= 0) return 1.0;
  long dark = 0;
  for (int y = 0; y < shot.h; ++y)
    for (int x = 0; x < shot.w; ++x) {
      const glm::ivec3 c = shot.at(x, y);
      dark += c.r < level && c.g < level && c.b < level;
    }
  return static_cast<double>(dark) / (static_cast<double>(shot.w) * shot.h);
}

struct Shot {
  std::string scene;
  int width = 1280;  // a desktop window, or 1560 x 720: a phone's 19.5:9
  int height = 720;
  // The town grown: every territory open, houses of every kind built, building sites
  // and empty plots between them.
  bool built = false;
};

class SceneLooks : public ::testing::TestWithParam<Shot> {
 protected:
  void SetUp() override {
    game_ = std::make_unique<test::WindowGame>(name());
    eng::PrefStore& p = eng::prefs();
    p.open(game_->store_path());
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
    for (int id = 0; GetParam().built && id < 35; ++id) {
      const std::string k = "house_" + std::to_string(id) + "_";
      if (id % 3 == 2) continue;  // an empty plot
      p.set_int(k + "house_buying", 1);
      p.set_int(k + "house_build", id % 3 == 0 ? 1 : 0);
      p.set_int(k + "plant_active", 1);
      p.set_int(k + "buying_house_id", id % 13);
      p.set_int(k + "all_need_res", 1);
      p.set_string(k + "need_res_id_0", "wood");
      p.set_int(k + "need_res_count_0", 10);
    }
    for (int t = 1; GetParam().built && t <= 12; ++t)
      p.set_int("territory_" + std::to_string(t) + "buyed", 1);
    p.close();
  }
  void TearDown() override { game_.reset(); }
  // This case's name: its folder, and the first part of its shots' names.
  static std::string name() {
    return "scene_looks_" + GetParam().scene + (GetParam().built ? "_built_" : "_") +
           std::to_string(GetParam().width);
  }
  std::string shot_path(const std::string& what) const {
    return game_->shot_path(name() + "_" + what);
  }
  std::unique_ptr<test::WindowGame> game_;
};

TEST_P(SceneLooks, NoLargeAreaIsNearBlack) {
  const std::string scene = GetParam().scene;
  const bool road = scene != "Map" && scene != "Garage";
  if (road) {
    hv::CargoController::load_res_name = "brick";
    hv::CargoController::load_res_count = hv::CargoController::curr_res_count = 20;
    hv::CargoController::house_id = 1;
  }
  hv::Options o;
  o.first_scene = scene;
  eng::WindowSettings ws;
  ws.width = GetParam().width;
  ws.height = GetParam().height;
  ASSERT_TRUE(game_->start(o, ws));
  test::WindowGame& g = *game_;
  std::vector<std::string> shots = {shot_path("start")};
  if (scene == "Map") {
    ASSERT_TRUE(g.run("wait 1\nclick Intro/intro/img_play/but_play\nwait 1.5\n"));
    // The welcome-back window dims the town behind it: close it first.
    if (eng::Object* w = g.world().find_any("pop_up_offline_gross");
        w && w->active_in_hierarchy()) {
      ASSERT_TRUE(g.run("click pop_up_offline_gross/panel/but_ok\n"));
    }
    ASSERT_TRUE(g.run("wait 1.5\nscreenshot " + shots[0] + "\n"));
    if (GetParam().built) {
      // The house shop over an empty plot, the window of a finished house (in one size:
      // a big window's frames cost a test's time).
      if (GetParam().width == 1280) {
        shots.push_back(shot_path("shop"));
        shots.push_back(shot_path("house"));
        ASSERT_TRUE(
            g.run("click Place_2/site_canvas/anchor/but_pop_up_buy_plant\nwait 1\nscreenshot " +
                  shots[1] +
                  "\nclick pop_up_buy_houses/panel/but_close\nwait 1\n"
                  "click Place_0/site_canvas/anchor/but_pop_up_build_house\nwait 1\nscreenshot " +
                  shots[2] +
                  "\nclick pop_up_house_build/panel_upg/canvas_upgrade_house/but_close\nwait 1\n"));
      }
      // At full zoom (two fingers apart), then from as high as the camera goes, over a
      // corner of the town where the land round it shows.
      const int w = GetParam().width, h = GetParam().height, cy = h / 2;
      auto at = [](int id, int x, int y) {
        return std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y);
      };
      shots.push_back(shot_path("near"));
      ASSERT_TRUE(g.run(
          "touch_down " + at(1, w / 2 - 40, cy) + "\ntouch_down " + at(2, w / 2 + 40, cy) +
          "\nframes 2\ntouch_move " + at(1, w / 8, cy) + "\ntouch_move " + at(2, w - w / 8, cy) +
          "\nframes 2\ntouch_up 1\ntouch_up 2\nwait 0.5\nscreenshot " + shots.back() + "\n"));
      shots.push_back(shot_path("far"));
      std::string drag;
      for (int k = 0; k < 3; ++k)
        drag += "touch_down " + at(1, w / 2, cy) + "\nframes 2\ntouch_move " +
                at(1, w - w / 16, h - h / 16) + "\nframes 2\ntouch_up 1\nwait 0.3\n";
      ASSERT_TRUE(g.run("touch_down " + at(1, w / 8, cy) + "\ntouch_down " + at(2, w - w / 8, cy) +
                        "\nframes 2\ntouch_move " + at(1, w / 2 - 10, cy) + "\ntouch_move " +
                        at(2, w / 2 + 10, cy) + "\nframes 2\ntouch_up 1\ntouch_up 2\n" + drag +
                        "wait 0.5\nscreenshot " + shots.back() + "\n"));
    }
  } else
    ASSERT_TRUE(g.run("wait 1\nscreenshot " + shots[0] + "\n"));
  if (road) {
    shots.push_back(shot_path("on_the_way"));
    ASSERT_TRUE(g.run("autodrive careful\nwait 12\nscreenshot " + shots[1] + "\n"));
    hv::Autodrive::stop(g.world());
  }
  g.stop();
  for (const std::string& s : shots) {
    double share = dark_share(test::load_png(s), 32);
    EXPECT_LT(share, 0.02) << s << ": " << share * 100 << "% near-black";
  }
}

std::vector<Shot> shots() {
  std::vector<std::string> names = {"Map", "Garage"};
  for (const std::string& r : test::road_scenes()) names.push_back(r);
  std::vector<Shot> s;
  for (int w : {1280, 1560})
    for (const std::string& n : names) s.push_back({n, w});
  s.push_back({"Map", 1280, 720, true});
  s.push_back({"Map", 2340, 1080, true});
  return s;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLooks, ::testing::ValuesIn(shots()), [](const auto& info) {
  return info.param.scene + (info.param.built ? "_built_" : "_") + std::to_string(info.param.width);
});

}  // namespace
