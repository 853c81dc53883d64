#pragma once
// The real town scene in a real game process with a real store file, driven like a player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/driver.h"
#include "app/game_app.h"
#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/platform/rewarded_video.h"
#include "engine/render/scene_views.h"
#include "engine/store/pref_store.h"
#include "support/skip_intro.h"
#include "town/camera_pan.h"
#include "town/house_controller.h"
#include "town/resource_shop_controller.h"

class TownTest : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = std::filesystem::temp_directory_path() / ("hv_town_" + std::to_string(getpid()) + "_" +
                                                       std::to_string(counter_++) + ".sqlite3");
    remove_store();
    eng::clock_set_offset(0);
    // Seconds of real time spent starting the game must not count as time away.
    eng::clock_hold(true);
    eng::random_seed(12345);
    hv::CargoController::house_id = 0;
    hv::GameController::active_car_id = 0;
  }
  void TearDown() override {
    stop();
    eng::clock_hold(false);
    eng::RewardedVideoService::instance().reset();
    remove_store();
  }

  // Starts the game on the town scene with the store file; statics come from the store.
  void start() {
    stop();
    hv::Options o;
    o.headless = true;
    o.prefs = store_.string();
    o.lang = "eng";
    eng::clear_log_lines();
    app_ = std::make_unique<hv::GameApp>(o);
    ASSERT_TRUE(app_->start());
    test::skip_intro(app_->world());
    driver_ = std::make_unique<hv::Driver>(*app_, out_);
  }
  // Leaves the town (a road trip, a quit) and comes back to a new start of the scene.
  void restart() { start(); }
  void stop() {
    if (!app_) return;
    app_->quit();
    driver_.reset();
    app_.reset();
    eng::prefs().close();
  }
  // Writes keys into the store file before the game starts, as an earlier session would.
  template <class F>
  void prepare(F&& write) {
    eng::prefs().open(store_.string());
    write(eng::prefs());
    eng::prefs().close();
  }

  void run(const std::string& script) {
    out_.str("");
    bool ok = driver_->run_script(script);
    EXPECT_TRUE(ok) << out_.str();
  }
  void seconds(float s) { driver_->frames(static_cast<int>(s * 60.0f + 0.5f)); }

  eng::World& world() { return app_->world(); }
  hv::HouseController& house(int id) {
    eng::Object* o = world().find_any("Place_" + std::to_string(id));
    EXPECT_NE(o, nullptr) << "Place_" << id;
    return *o->get<hv::HouseController>();
  }
  eng::PrefStore& prefs() { return eng::prefs(); }
  std::string key(int id, const std::string& f) { return "house_" + std::to_string(id) + "_" + f; }

  // A bought, finished house of a kind with a rate, stored as a player's save would hold it.
  static void store_built_house(eng::PrefStore& p, int id, int kind, float rate) {
    std::string k = "house_" + std::to_string(id) + "_";
    p.set_int(k + "house_buying", 1);
    p.set_int(k + "house_build", 1);
    p.set_int(k + "plant_active", 1);
    p.set_int(k + "buying_house_id", kind);
    p.set_float(k + "revenue_per_sec", rate);
  }
  // Requirement i of a stored record.
  static void store_requirement(eng::PrefStore& p, int id, int i, const char* name,
                                const char* code, int res, int need, int have) {
    std::string k = "house_" + std::to_string(id) + "_";
    std::string n = std::to_string(i);
    p.set_string(k + "need_res_name_" + n, name);
    p.set_string(k + "need_res_id_" + n, code);
    p.set_int(k + "need_res_count_" + n, need);
    p.set_int(k + "curr_res_count_" + n, have);
    p.set_int(k + "res_id_" + n, res);
  }

  std::unique_ptr<hv::GameApp> app_;
  std::unique_ptr<hv::Driver> driver_;
  std::ostringstream out_;
  std::filesystem::path store_;

 private:
  void remove_store() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(store_.string() + suffix);
  }
  static inline int counter_ = 0;
};

// Plot paths of the scene for driver clicks.
inline std::string site(int id) {
  return "Place_" + std::to_string(id) + "/site_canvas/anchor/";
}
