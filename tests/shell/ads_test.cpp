// Rewarded videos: the service's answers, the sponsored screen, and the rewards granted
// by the stored placement.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "core/game_controller.h"
#include "engine/platform/log.h"
#include "engine/platform/rewarded_video.h"
#include "engine/store/pref_store.h"
#include "support/engine/temp_data.h"

namespace {

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"templates/GameController.json", "settings.json"}) {
      std::ifstream t(std::string(HV_SOURCE_DIR) + "/data/" + f);
      std::stringstream ss;
      ss << t.rdbuf();
      data.write(f, ss.str());
    }
    data.write("build.json", R"({"scenes": ["Map"]})");
    data.write("scenes/Map.json", R"({"scene": "Map", "objects": [
        {"name": "UI_end_to_end", "components": {"EndToEnd": {}}}]})");
    eng::RewardedVideoService::instance().reset();
    hv::Options o;
    o.headless = true;
    o.prefs = data.path() + "/prefs.sqlite3";
    app = std::make_unique<hv::GameApp>(o);
    ASSERT_TRUE(app->start());
    driver = std::make_unique<hv::Driver>(*app, out);
    driver->frames(2);
    hv::GameController::money = 0;
    hv::GameController::ruby = 10;
  }
  void TearDown() override {
    app->quit();
    driver.reset();
    app.reset();
    eng::prefs().close();
    eng::RewardedVideoService::instance().reset();
  }
  void ask(const std::string& placement) {
    eng::prefs().set_string("ads_placement", placement);
    ASSERT_TRUE(driver->run_line("call GameController AdsController Play_Reward")) << out.str();
  }
  test::TempData data;
  std::ostringstream out;
  std::unique_ptr<hv::GameApp> app;
  std::unique_ptr<hv::Driver> driver;
};

TEST_F(AdsTest, CompletedVideosGrantTheStoredPlacementsReward) {
  EXPECT_EQ(eng::RewardedVideoService::instance().init_count(), 6) << "three starts, twice";
  driver->run_line("ad complete");
  ask("10_money");
  driver->frames(1);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f) << "200, not the 10 of the name";
  ask("10_ruby");
  driver->frames(1);
  EXPECT_FLOAT_EQ(hv::GameController::ruby, 20.0f);
  EXPECT_TRUE(eng::log_contains("Placement = 10_ruby"));
  // Two requests before the first reward arrives: the second placement decides both.
  ask("10_money");
  eng::prefs().set_string("ads_placement", "10_ruby");
  driver->frames(1);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
  EXPECT_FLOAT_EQ(hv::GameController::ruby, 30.0f);
  // A placement of no reward, and a reward for a screen that is gone, grant nothing.
  ask("10_coins");
  ask("level_restart");
  driver->frames(1);
  EXPECT_EQ(eng::prefs().get_int("restart"), 1)
      << "the flag is written before the restart is asked";
  EXPECT_TRUE(eng::log_contains("no LevelController"));
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
}

TEST_F(AdsTest, ClosedOrFailedVideosGrantNothing) {
  for (const char* answer : {"ad close", "ad fail"}) {
    driver->run_line(answer);
    ask("10_money");
    driver->frames(2);
    EXPECT_FLOAT_EQ(hv::GameController::money, 0.0f) << answer;
  }
}

TEST_F(AdsTest, ThePlayerWatchesOrSkipsTheSponsoredScreen) {
  ask("10_money");
  driver->frames(1);
  ASSERT_TRUE(driver->run_line("active sponsored_video"));
  EXPECT_NE(out.str().find("\"value\":true"), std::string::npos);
  driver->frames(60 * 5 + 2);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f) << "watched to the end";
  EXPECT_FALSE(eng::world().find("sponsored_video"));
  // Closing early gives nothing.
  ask("10_money");
  driver->frames(60);
  ASSERT_TRUE(driver->run_line("click sponsored_video/close")) << out.str();
  driver->frames(60 * 5);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
}

}  // namespace
