// Rewarded videos: the service's answers, the sponsored screen, and the rewards granted
// by the stored placement.
#include <gtest/gtest.h>

#include "engine/platform/rewarded_video.h"
#include "engine/scene/json.h"
#include "support/game_harness.h"

namespace {

class AdsTest : public test::GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    copy_real("templates/GameController.json");
    copy_real("settings.json");
    data().write("build.json", R"({"scenes": ["Map"]})");
    data().write("scenes/Map.json", R"({"scene": "Map", "objects": [
        {"name": "UI_end_to_end", "components": {"EndToEnd": {}}}]})");
    start({.lang = "", .frames = 2});
    hv::GameController::money = 0;
    hv::GameController::ruby = 10;
  }
  void ask(const std::string& placement) {
    eng::prefs().set_string("ads_placement", placement);
    ASSERT_TRUE(run("call GameController AdsController Play_Reward"));
  }
};

TEST_F(AdsTest, CompletedVideosGrantTheStoredPlacementsReward) {
  EXPECT_EQ(eng::RewardedVideoService::instance().init_count(), 6) << "three starts, twice";
  run("ad complete");
  ask("10_money");
  frames(1);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f) << "200, not the 10 of the name";
  ask("10_ruby");
  frames(1);
  EXPECT_FLOAT_EQ(hv::GameController::ruby, 20.0f);
  EXPECT_TRUE(eng::log_contains("Placement = 10_ruby"));
  // Two requests before the first reward arrives: the second placement decides both.
  ask("10_money");
  eng::prefs().set_string("ads_placement", "10_ruby");
  frames(1);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
  EXPECT_FLOAT_EQ(hv::GameController::ruby, 30.0f);
  // A placement of no reward, and a reward for a screen that is gone, grant nothing.
  ask("10_coins");
  ask("level_restart");
  frames(1);
  EXPECT_EQ(eng::prefs().get_int("restart"), 1)
      << "the flag is written before the restart is asked";
  EXPECT_TRUE(eng::log_contains("no LevelController"));
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
}

TEST_F(AdsTest, ClosedOrFailedVideosGrantNothing) {
  for (const char* answer : {"ad close", "ad fail"}) {
    run(answer);
    ask("10_money");
    frames(2);
    EXPECT_FLOAT_EQ(hv::GameController::money, 0.0f) << answer;
  }
}

TEST_F(AdsTest, ThePlayerWatchesOrSkipsTheSponsoredScreen) {
  ask("10_money");
  frames(1);
  EXPECT_EQ(value("active sponsored_video"), true);
  frames(60 * 5 + 2);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f) << "watched to the end";
  EXPECT_FALSE(eng::world().find("sponsored_video"));
  // Closing early gives nothing.
  ask("10_money");
  frames(60);
  ASSERT_TRUE(run("click sponsored_video/close"));
  frames(60 * 5);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
}

}  // namespace
