// A save full of wrong types, out-of-range indexes, huge strings and broken stamps:
// every scene of the build list starts and runs, and nothing crashes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "core/game_controller.h"
#include "engine/store/pref_store.h"

namespace {

void seed_bad_values(eng::PrefStore& s) {
  // Wrong types: read as absent.
  s.set_string("money", "a lot");
  s.set_int("ruby", 7);
  s.set_float("tutorial_stage", 3.5f);
  s.set_string("lang", "klingon");
  // Indexes out of range.
  s.set_int("active_car_id", 99);
  s.set_string("active_car_name", std::string(1 << 20, 'x'));  // a 1 MB string
  s.set_int("car_active", -1);
  s.set_string("cars_type_0", "purple");
  s.set_float("car_carrying_0", 5.0f);  // opens the truck table's gate with nothing behind it
  for (int id : {0, 3, 33}) {
    std::string h = "house_" + std::to_string(id);
    s.set_int(h + "_house_buying", 1);
    s.set_int(h + "_buying_house_id", id == 3 ? 40 : -2);
    s.set_int(h + "_all_need_res", id == 0 ? -3 : 50);  // far more entries than stored
    s.set_int(h + "_need_res_count_0", -5);
    s.set_int(h + "_curr_res_count_0", -9);
    s.set_int(h + "_res_id_0", 77);
    s.set_string(h + "_need_res_id_0", "unobtainium");
    s.set_int(h + "_house_build", 7);
    s.set_int(std::to_string(id) + "house_lvl", -4);
  }
  // Stamps that cannot be parsed or lie in the future.
  s.set_string("LastSession", "yesterday-ish");
  s.set_string("House_Revenue_Save3", "2026-13-45 99:99:99");
  s.set_string("House_Revenue_Save0", "2099-01-01 00:00:00");
  for (int t = 1; t <= 12; ++t) {
    std::string n = std::to_string(t);
    s.set_string("territory" + n + "LastSession", t % 2 ? "2099-06-01 12:00:00" : "not a time");
    s.set_int("h" + n, -3);
    s.set_int("m" + n, 999);
    s.set_int("s" + n, -1);
    s.set_float("time_now" + n, -50.0f);
    s.set_float("time_start" + n, 0.0f);
    s.set_int("territory" + n + "active", 1);
  }
  s.set_int("restart", 1);
  s.set_int("load_res_count", -10);
  s.set_string("last_road", std::string(5000, 'r'));
  s.set_string("ads_placement", "10_money");
}

TEST(BadStore, EverySceneStartsAndRuns) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("hv_badstore_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string path = (dir / "prefs.sqlite3").string();
  auto scenes = hv::load_build_list();
  ASSERT_FALSE(scenes.empty());
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    {
      eng::PrefStore s;
      ASSERT_TRUE(s.open(path));
      seed_bad_values(s);
      s.commit_durable();
    }
    hv::Options o;
    o.headless = true;
    o.prefs = path;
    o.first_scene = scene;
    hv::GameApp app(o);
    ASSERT_TRUE(app.start());
    std::ostringstream out;
    hv::Driver d(app, out);
    d.frames(180);
    EXPECT_EQ(app.world().scene_name(), scene) << "nothing sent the game elsewhere by mistake";
    // The wallet's keys are present with other types: they count as absent, so their
    // defaults stand (0 coins, 10 rubies).
    EXPECT_FLOAT_EQ(hv::GameController::money, 0.0f);
    EXPECT_FLOAT_EQ(hv::GameController::ruby, 10.0f);
    d.run_line("pause");
    d.frames(2);
    app.quit();
    eng::prefs().close();
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
  }
  fs::remove_all(dir);
}

}  // namespace
