// The driver's autodrive command in a real game app on the test track.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "engine/scene/json.h"
#include "engine/store/pref_store.h"
#include "road/wheel_vehicle.h"

namespace {

// Plays one script through a driver on a headless app, then parses what the driver wrote, one JSON
// object a line. Only the four gets and the two faulty commands write a line; waits and accepted
// autodrive commands leave none, and the indexes below count on that.
TEST(AutodriveCommand, DrivesTheTruckThroughTheButtonsAndLetsGo) {
  // The process id keeps runs going side by side off each other's store.
  const auto store = std::filesystem::temp_directory_path() /
                     ("hv_autodrive_" + std::to_string(getpid()) + ".sqlite3");
  std::filesystem::remove(store);
  hv::Options o;
  o.headless = true;
  o.prefs = store.string();
  o.first_scene = "TestTrack";
  std::ostringstream out;
  bool ok = true;
  {
    hv::GameApp app(o);
    ASSERT_TRUE(app.start());
    hv::Driver d(app, out);
    ok = d.run_script(R"(autodrive reckless
wait 3
get Player WheelVehicle gaz
get Player WheelVehicle speed
autodrive careful
wait 8
get Player WheelVehicle speed
autodrive off
get Player WheelVehicle gaz
autodrive
autodrive fast
)");
    app.quit();
  }
  // Closed once the app is gone and before the file under it is deleted.
  eng::prefs().close();
  std::filesystem::remove(store);
  EXPECT_FALSE(ok);  // the last two lines are wrong
  std::vector<nlohmann::json> lines;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  // Fatal on a wrong count, since the checks below index up to 5.
  ASSERT_EQ(lines.size(), 6u) << out.str();
  EXPECT_EQ(lines[0]["value"], 1.0);
  EXPECT_GT(lines[1]["value"].get<double>(), 20.0);  // full gas from a standing start
  EXPECT_LT(lines[2]["value"].get<double>(), 34.0);  // eased to the careful pace
  EXPECT_GT(lines[2]["value"].get<double>(), 5.0);
  EXPECT_EQ(lines[3]["value"], 0.0);
  EXPECT_EQ(lines[4]["error"], "usage: autodrive careful|reckless|off");
  EXPECT_EQ(lines[5]["error"], "usage: autodrive careful|reckless|off");
}

}  // namespace
