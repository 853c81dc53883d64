#pragma once
// A world with physics, an empty store, cleared driving statics and delivery record, and
// the test track loaded on demand.
#include <gtest/gtest.h>

#include "core/cargo_controller.h"
#include "engine/physics/physics_service.h"
#include "engine/platform/log.h"
#include "engine/scene/step_poses.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "road/wheel_vehicle.h"

class RoadTest : public ::testing::Test {
 protected:
  RoadTest() {
    eng::prefs().open_memory();
    eng::clear_log_lines();
    hv::WheelVehicle::gaz = hv::WheelVehicle::brake = hv::WheelVehicle::steer = 0;
    hv::WheelVehicle::bust_on = hv::WheelVehicle::change_stats = false;
    hv::CargoController::load_res_name.clear();
    hv::CargoController::load_res_count = hv::CargoController::curr_res_count = 0;
  }
  ~RoadTest() override {
    hv::WheelVehicle::gaz = hv::WheelVehicle::brake = hv::WheelVehicle::steer = 0;
  }

  void load(const char* scene = "TestTrack") {
    ASSERT_TRUE(world.load_scene_now(scene));
    run(0.5f);  // starts, the cargo shown, the truck settled on its wheels
  }
  void run(float seconds) {
    const int n = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < n; ++i) world.run_frame(1.0f / 60.0f);
  }
  // Runs until the test says stop or the time is up; false when it ran out.
  template <class F>
  bool run_until(float seconds, F&& done) {
    const int n = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < n; ++i) {
      world.run_frame(1.0f / 60.0f);
      if (done()) return true;
    }
    return false;
  }
  eng::Object* player() { return world.find("Player"); }
  hv::WheelVehicle* truck() {
    eng::Object* o = player();
    return o ? o->get<hv::WheelVehicle>() : nullptr;
  }
  static void pedals(float gaz, float brake) {
    hv::WheelVehicle::gaz = gaz;
    hv::WheelVehicle::brake = brake;
  }

  eng::World world;
  eng::PhysicsService phys{world};
  eng::StepPoses poses{world};  // after the physics, as the game has it
};
