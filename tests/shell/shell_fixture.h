#pragma once
// A game with the shell's real windows: the real persistent object and window templates
// copied into a throw-away data folder, scenes made of a top bar and the windows a test
// names, a real store file, and the driver to play it like a player.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game_app.h"
#include "engine/platform/rewarded_video.h"
#include "engine/store/pref_store.h"
#include "support/engine/temp_data.h"

namespace shell_test {

// A top bar that returns to `back`, with a loading screen.
inline std::string top_bar(const std::string& back = "Map") {
  return R"({"name": "UI_end_to_end", "components": {"Canvas": {},
     "EndToEnd": {"pop_up_loading": {"ref": "UI_end_to_end/loading"}, "scene_back_name": ")" +
         back + R"("}},
     "children": [{"name": "loading", "active": false}]})";
}

class ShellApp : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"templates/GameController.json", "settings.json", "templates/intro.json",
                          "templates/shop_popup.json", "templates/settings_popup.json",
                          "templates/offline_gross.json"})
      copy_real(f);
    data.write("build.json", R"({"scenes": ["Map", "Garage"]})");
    prefs_path = data.path() + "/prefs.sqlite3";
    eng::RewardedVideoService::instance().reset();
  }
  void TearDown() override {
    if (app) app->quit();
    driver.reset();
    app.reset();
    eng::prefs().close();
    eng::RewardedVideoService::instance().reset();
  }
  void copy_real(const std::string& rel) {
    std::ifstream t(std::string(HV_SOURCE_DIR) + "/data/" + rel);
    std::stringstream ss;
    ss << t.rdbuf();
    data.write(rel, ss.str());
  }
  // A scene of the top bar and the given objects (JSON texts).
  void scene(const std::string& name, const std::vector<std::string>& objects,
             const std::string& back = "Map") {
    std::string s = R"({"scene": ")" + name + R"(", "objects": [)" + top_bar(back);
    for (const auto& o : objects) s += ", " + o;
    data.write("scenes/" + name + ".json", s + "]}");
  }
  // Values in the store before the game starts.
  eng::PrefStore& seed() {
    if (!seed_) {
      seed_ = std::make_unique<eng::PrefStore>();
      EXPECT_TRUE(seed_->open(prefs_path));
    }
    return *seed_;
  }
  void start(const std::string& lang = "rus") {
    if (seed_) {
      seed_->commit_durable();
      seed_.reset();
    }
    hv::Options o;
    o.headless = true;
    o.prefs = prefs_path;
    o.lang = lang;
    app = std::make_unique<hv::GameApp>(o);
    ASSERT_TRUE(app->start());
    driver = std::make_unique<hv::Driver>(*app, out);
  }
  // One driver line; its printed value (null when it printed none).
  bool run(const std::string& line) { return driver->run_line(line); }
  eng::Json value(const std::string& line) {
    out.str("");
    if (!driver->run_line(line)) return eng::Json("error: " + out.str());
    std::string l = out.str();
    return l.empty() ? eng::Json() : eng::Json::parse(l)["value"];
  }
  void frames(int n) { driver->frames(n); }
  void wait(float seconds) { driver->frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
  eng::Object* find(const std::string& path) { return app->world().find_any(path); }
  bool active(const std::string& path) {
    eng::Object* o = find(path);
    return o && o->active_in_hierarchy();
  }
  float time_scale() { return app->world().time().scale(); }

  test::TempData data;
  std::string prefs_path;
  std::ostringstream out;
  std::unique_ptr<hv::GameApp> app;
  std::unique_ptr<hv::Driver> driver;

 private:
  std::unique_ptr<eng::PrefStore> seed_;
};

}  // namespace shell_test
