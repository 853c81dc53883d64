#pragma once
// The road scene's bounds: a truck that leaves them, falls below the ground, lies on its
// side or roof, stands with no wheel on the ground, or sits stuck with the pedal held
// ends the run with the crash popup, as a crash zone touching the ground does.
#include <glm/glm.hpp>
#include <string>

#include "engine/scene/fwd.h"

namespace hv {

class WheelVehicle;

class RoadBounds : public eng::Component {
 public:
  glm::vec3 area_min{-1000.0f, -5.0f, -1000.0f};  // world box the truck must stay in:
  glm::vec3 area_max{1000.0f, 1000.0f, 1000.0f};  // its floor lies under the ground
  float side_seconds = 2.0f;                      // on its side or roof this long: crashed
  float airborne_seconds = 3.0f;                  // no wheel on the ground this long: crashed
  float stuck_seconds = 4.0f;                     // pedal held, not moving, a wheel off the ground
  float tilt_limit = 0.35f;  // the truck's up axis this low (about 70°): on its side
  eng::ObjRef ui_crash;      // taken from the CarController of "Level Controller"

  // Running state.
  float side_time = 0, airborne_time = 0, stuck_time = 0;
  bool crashed = false;
  std::string reason;  // why the run crashed, for the log and the tests

  void on_start() override;
  void on_fixed_step() override;
  static void describe(eng::TypeBuilder<RoadBounds>& t);

 private:
  void crash(const char* why);
  WheelVehicle* truck();
  eng::Ref<WheelVehicle> truck_;
};

}  // namespace hv
