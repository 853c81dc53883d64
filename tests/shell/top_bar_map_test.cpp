// The top bar on the real town: the resource shop opened without a house's requirement
// asks the player to choose one, and locks the town camera.
#include "engine/scene/json.h"
#include "support/game_harness.h"

namespace {

using TopBarOnMap = test::GameHarness;

TEST_F(TopBarOnMap, ResourceShopWithoutARequirementAsksForOne) {
  start({.intro = true, .frames = 5});
  run("call UI_end_to_end EndToEnd But_Open_Resource_Shop\nwait 1");
  EXPECT_EQ(value("active SceneController.pop_up_res_shop"), true);
  EXPECT_EQ(value("text SceneController.t_res_name"), "Choose a material in a house's window");
  EXPECT_EQ(value("text SceneController.t_curr_res_count"), "0");
  EXPECT_EQ(value("get SceneController CameraPan scroll_accept"), false)
      << "the town camera is locked while the shop is open";
}

}  // namespace
