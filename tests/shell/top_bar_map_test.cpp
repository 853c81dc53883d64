// The top bar on the real town: the resource shop opened without a house's requirement
// asks the player to choose one, and locks the town camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "engine/store/pref_store.h"

TEST(TopBarOnMap, ResourceShopWithoutARequirementAsksForOne) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("hv_topbar_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  hv::Options o;
  o.headless = true;
  o.prefs = (dir / "prefs.sqlite3").string();
  o.lang = "eng";
  hv::GameApp app(o);
  ASSERT_TRUE(app.start());
  std::ostringstream out;
  hv::Driver d(app, out);
  bool ok = d.run_script(R"(frames 5
call UI_end_to_end EndToEnd But_Open_Resource_Shop
wait 1
active SceneController.pop_up_res_shop
text SceneController.t_res_name
text SceneController.t_curr_res_count
get SceneController CameraPan scroll_accept
)");
  app.quit();
  eng::prefs().close();
  fs::remove_all(dir);
  ASSERT_TRUE(ok) << out.str();
  std::istringstream in(out.str());
  std::vector<eng::Json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(eng::Json::parse(l));
  ASSERT_EQ(lines.size(), 4u) << out.str();
  EXPECT_EQ(lines[0]["value"], true);
  EXPECT_EQ(lines[1]["value"], "Choose a material in a house's window");
  EXPECT_EQ(lines[2]["value"], "0");
  EXPECT_EQ(lines[3]["value"], false) << "the town camera is locked while the shop is open";
}
