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

namespace {

TEST_F(TopBarOnMap, TheMaterialsButtonUnderTheBarOpensTheShopInEitherLanguage) {
  for (const char* lang : {"eng", "rus"}) {
    SCOPED_TRACE(lang);
    seed([](eng::PrefStore& p) { p.set_int("tutorial_complite", 1); });
    start({.lang = lang, .frames = 5});
    EXPECT_EQ(text("UI_end_to_end/but_res_shop/t_materials"),
              std::string(lang) == "eng" ? "Materials" : "Материалы");
    run("click UI_end_to_end/but_res_shop\nwait 1");
    EXPECT_TRUE(shown("pop_up_res_shop"));
    EXPECT_EQ(value("get SceneController CameraPan scroll_accept"), false);
    // The shop's panel slid in: its close button is on the screen and takes it away.
    run("click pop_up_res_shop/panel/but_close\nwait 1.5");
    EXPECT_FALSE(shown("pop_up_res_shop"));
    wipe_store();  // the language chosen is stored: the next start is a new player's
  }
}

}  // namespace
