/*
 * Drives an engine loop and a skid loop from the truck's throttle, speed and sideways slide. Each
 * frame asks truck() for a live vehicle, turns its state into levels and pitch with the small
 * functions below, and passes them to the two sounds. Finding a truck also picks the clips.
 */
#include "road/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "core/content.h"
#include "core/game_controller.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/wheel_vehicle.h"

namespace hv {
namespace {
constexpr float kLookAgain = 0.5f;  // seconds between searches for a truck that is not there
}

float EngineSound::engine_pitch(float throttle, float speed_share) {
  // Non-finite input counts as 0, since clamping would let a NaN through. Pitch runs from 0.75 at
  // idle to 1.6 at full throttle and top speed, and 1.72 when a boost exceeds it.
  throttle = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  speed_share = std::isfinite(speed_share) ? std::clamp(speed_share, 0.0f, 1.2f) : 0.0f;
  return 0.75f + 0.6f * speed_share + 0.25f * throttle;
}

float EngineSound::engine_level(float throttle, float speed_share) {
  throttle = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  speed_share = std::isfinite(speed_share) ? std::clamp(speed_share, 0.0f, 1.0f) : 0.0f;
  // Ranges from 0.3 at idle to 0.8. Unlike the pitch, it stops rising at top speed.
  return 0.3f + 0.3f * throttle + 0.2f * speed_share;
}

float EngineSound::skid_level(float sideways) const {
  // An empty or reversed range gives silence and avoids dividing by zero. With a range of 2 to 6,
  // a slide of -4 gives 0.5.
  if (!std::isfinite(sideways) || slide_full <= slide_start) return 0.0f;
  return std::clamp((std::fabs(sideways) - slide_start) / (slide_full - slide_start), 0.0f, 1.0f);
}

WheelVehicle* EngineSound::truck() {
  if (WheelVehicle* v = truck_.get(); v && v->is_live()) return v;
  // Unscaled time keeps the search going while game time is paused. A found truck is reused until
  // it is no longer live.
  look_again_ -= world().time().unscaled_delta();
  if (look_again_ > 0) return nullptr;
  look_again_ = kLookAgain;
  truck_ = eng::Ref<WheelVehicle>(world().find_component<WheelVehicle>());
  if (WheelVehicle* v = truck_.get()) {
    // The active truck's own engine, as its row of the truck table names it.
    const auto& trucks = content().trucks;
    const int id = GameController::active_car_id;
    std::string clip = "engine";
    // The id is checked against the table before use; a bad id or an empty name keeps the plain
    // "engine" clip.
    if (id >= 0 && id < static_cast<int>(trucks.size()) &&
        !trucks[static_cast<size_t>(id)].engine_sound.empty())
      clip = trucks[static_cast<size_t>(id)].engine_sound;
    engine_.set_clip(clip);
    skid_.set_clip("skid");
    return v;
  }
  return nullptr;
}

void EngineSound::on_frame() {
  const float dt = world().time().unscaled_delta();
  WheelVehicle* v = truck();
  if (!v) {
    engine_.follow(0.0f, 1.0f, dt);
    skid_.follow(0.0f, 1.0f, dt);
    return;
  }
  // Reversing counts like driving forward. A top speed of 1 or less gives 0 instead of a huge
  // share.
  const float share = v->max_speed > 1.0f ? std::fabs(v->speed) / v->max_speed : 0.0f;
  engine_.follow(engine_level(v->throttle, share), engine_pitch(v->throttle, share), dt);
  float sideways = 0.0f;
  // Sideways speed is the part of the velocity along the truck's right side, and it counts only on
  // the ground.
  if (eng::RigidBody* body = v->object().get<eng::RigidBody>(); body && v->isGrounded)
    sideways = glm::dot(body->velocity(), v->object().right());
  skid_.follow(skid_level(sideways) * 0.8f, 1.0f, dt);
}

void EngineSound::on_destroy() {
  engine_.stop();
  skid_.stop();
}

void EngineSound::describe(eng::TypeBuilder<EngineSound>& t) {
  t.field("slide_start", &EngineSound::slide_start).field("slide_full", &EngineSound::slide_full);
}
ENG_COMPONENT(EngineSound);

}  // namespace hv
