/*
 * Tests the truck at each fixed step and ends the run on the first failure found. Leaving the box
 * counts at once, while tilt, loss of ground contact and being stuck each feed a timer that must
 * fill without a break. The failures all go through crash, whose latch stops further checks.
 */
#include "road/road_bounds.h"

#include <cmath>

#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/car_controller.h"
#include "road/wheel_vehicle.h"

namespace hv {

// The CarController's popup replaces whatever the field held, so on_fixed_step can tell from it
// that the run has already ended elsewhere.
void RoadBounds::on_start() {
  if (eng::Object* level = world().find("Level Controller"))
    if (auto* cc = level->get<CarController>()) ui_crash = cc->ui_crash;
}

// Looked up by name again whenever the cached reference gives nothing, so a truck spawned later is
// found.
WheelVehicle* RoadBounds::truck() {
  if (WheelVehicle* v = truck_.get()) return v;
  eng::Object* player = world().find("Player");
  WheelVehicle* v = player ? player->get<WheelVehicle>() : nullptr;
  truck_ = v;
  return v;
}

void RoadBounds::crash(const char* why) {
  crashed = true;
  reason = why;
  eng::log(std::string("Crash: ") + why);
  if (eng::Object* popup = ui_crash.get()) popup->set_active(true);
}

void RoadBounds::on_fixed_step() {
  WheelVehicle* v = truck();
  if (crashed || !v || v->parked) return;
  eng::Object* popup = ui_crash.get();
  if (popup && popup->active_in_hierarchy()) return;  // crashed another way already
  const eng::Object& o = v->object();
  const glm::vec3 p = o.world_position();
  if (p.y < area_min.y) return crash("below the ground");
  if (p.x < area_min.x || p.x > area_max.x || p.z < area_min.z || p.z > area_max.z ||
      p.y > area_max.y)
    return crash("out of bounds");
  const float dt = world().time().fixed_delta();
  // The height of the up axis is the cosine of the tilt: at 60° it is 0.5 and the timer clears, at
  // 80° about 0.17 and it runs.
  side_time = o.up().y < tilt_limit ? side_time + dt : 0.0f;
  if (side_time >= side_seconds) return crash("on its side");
  int grounded = 0;
  for (const auto& ref : v->wheels)
    if (const eng::Wheel* w = ref.get(); w && w->is_grounded()) ++grounded;
  airborne_time = grounded == 0 ? airborne_time + dt : 0.0f;
  if (airborne_time >= airborne_seconds) return crash("no wheel on the ground");
  const bool pedal = WheelVehicle::gaz != 0 || WheelVehicle::brake != 0;
  // A truck braked to a standstill with all its wheels down does not count as stuck.
  const bool stuck =
      pedal && std::abs(v->speed) < 1.0f && grounded < static_cast<int>(v->wheels.size());
  stuck_time = stuck ? stuck_time + dt : 0.0f;
  if (stuck_time >= stuck_seconds) return crash("stuck");
}

void RoadBounds::describe(eng::TypeBuilder<RoadBounds>& t) {
  t.field("area_min", &RoadBounds::area_min)
      .field("area_max", &RoadBounds::area_max)
      .field("side_seconds", &RoadBounds::side_seconds)
      .field("airborne_seconds", &RoadBounds::airborne_seconds)
      .field("stuck_seconds", &RoadBounds::stuck_seconds)
      .field("tilt_limit", &RoadBounds::tilt_limit)
      .field("ui_crash", &RoadBounds::ui_crash)
      .field("side_time", &RoadBounds::side_time)
      .field("airborne_time", &RoadBounds::airborne_time)
      .field("stuck_time", &RoadBounds::stuck_time)
      .field("crashed", &RoadBounds::crashed)
      .field("reason", &RoadBounds::reason);
}
ENG_COMPONENT(RoadBounds);

}  // namespace hv
