#pragma once
// A real game process on the real data with a real store file and real physics, driven
// like a player through the automation driver: deliveries bought in the town, road
// scenes started with a delivery record, driven with the autodriver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/autodrive.h"
#include "app/driver.h"
#include "app/game_app.h"
#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/platform/rewarded_video.h"
#include "engine/store/pref_store.h"
#include "road/wheel_vehicle.h"
#include "support/skip_intro.h"

class DeliveryTest : public ::testing::Test {
 public:
  void SetUp() override {
    store_ =
        std::filesystem::temp_directory_path() /
        ("hv_delivery_" + std::to_string(getpid()) + "_" + std::to_string(counter_++) + ".sqlite3");
    remove_store();
    eng::clock_set_offset(0);
    eng::random_seed(4242);
    hv::CargoController::load_res_name.clear();
    hv::CargoController::load_res_count = hv::CargoController::curr_res_count = 0;
    hv::CargoController::house_id = 0;
    hv::CargoController::house_obj = eng::TemplateRef{"Стройка"};
    hv::GameController::active_car_name = "breed";
    hv::GameController::active_car_id = 0;
    hv::WheelVehicle::gaz = hv::WheelVehicle::brake = hv::WheelVehicle::steer = 0;
    hv::WheelVehicle::bust_on = hv::WheelVehicle::change_stats = false;
  }
  void TearDown() override {
    stop();
    eng::RewardedVideoService::instance().reset();
    remove_store();
  }

  // Starts the game on a scene (the town unless told) with the store file.
  void start(const std::string& scene = "") {
    stop();
    hv::Options o;
    o.headless = true;
    o.prefs = store_.string();
    o.lang = "eng";
    o.first_scene = scene;
    eng::clear_log_lines();
    app_ = std::make_unique<hv::GameApp>(o);
    ASSERT_TRUE(app_->start());
    test::skip_intro(app_->world());
    driver_ = std::make_unique<hv::Driver>(*app_, out_);
  }
  void stop() {
    if (!app_) return;
    hv::Autodrive::stop(app_->world());
    app_->quit();
    driver_.reset();
    app_.reset();
    eng::prefs().close();
  }
  // Writes keys into the store file before the game starts, as an earlier session would.
  template <class F>
  void prepare(F&& write) {
    stop();
    eng::prefs().open(store_.string());
    write(eng::prefs());
    eng::prefs().close();
  }
  // The delivery record as a purchase in the town leaves it.
  static void bought(const std::string& material, int count, int house = 1) {
    hv::CargoController::load_res_name = material;
    hv::CargoController::load_res_count = hv::CargoController::curr_res_count = count;
    hv::CargoController::house_id = house;
  }
  // Starts a road scene with a delivery bought for it.
  void start_road(const std::string& road, const std::string& material, int count, int house = 1) {
    bought(material, count, house);
    start(road);
    seconds(0.5f);  // started, cargo loaded, the truck settled on its wheels
  }

  void run(const std::string& script) {
    out_.str("");
    bool ok = driver_->run_script(script);
    EXPECT_TRUE(ok) << script << "\n" << out_.str();
  }
  void seconds(float s) { driver_->frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // Runs frames until `done` or the time is up; false when it ran out.
  template <class F>
  bool run_until(float s, F&& done) {
    const int n = static_cast<int>(s * 60.0f + 0.5f);
    for (int i = 0; i < n; ++i) {
      driver_->frames(1);
      if (done()) return true;
    }
    return false;
  }

  struct Drive {
    bool finished = false;  // the win popup opened
    bool crashed = false;   // the lose popup opened
    float seconds = 0;      // game seconds until either, or the time allowed
    int crates = 0;         // crates on the truck then
  };
  // Drives the road with the autodriver until the win or the lose popup shows.
  Drive drive(const char* mode, float most_seconds = 150.0f) {
    run(std::string("autodrive ") + mode);
    const double t0 = world().time().now();
    Drive d;
    run_until(most_seconds, [&] {
      d.finished = shown("PopUp_Win");
      d.crashed = shown("PopUp_Lose");
      return d.finished || d.crashed;
    });
    run("autodrive off");
    d.seconds = static_cast<float>(world().time().now() - t0);
    d.crates = hv::CargoController::curr_res_count;
    return d;
  }

  bool shown(const std::string& name) {
    eng::Object* o = world().find_any(name);
    return o && o->active_in_hierarchy();
  }
  std::string scene() { return world().scene_name(); }
  eng::World& world() { return app_->world(); }
  eng::PrefStore& prefs() { return eng::prefs(); }
  eng::Object* truck() { return world().find("Player"); }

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
