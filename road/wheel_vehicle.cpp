/*
 * Drives the truck from shared pedal and steering values. The frame step takes over new stats,
 * reads the keys and runs the exhaust and the boost meter; the fixed step measures the speed,
 * turns the controls into steer angles and wheel torques, and adds jump, boost, drift and
 * downforce. on_start has to come first, as it caches the body and collects the wheels; without a
 * body the fixed step does nothing. The controls are static, which lets Finish press the brake and
 * PedalLook read the pedals with no truck at hand.
 */
#include "road/wheel_vehicle.h"

#include <algorithm>
#include <cmath>

#include "core/car_charasteristic.h"
#include "core/game_controller.h"
#include "engine/input/input_service.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/car_ui.h"

namespace hv {

// The pedals outlive a truck, so on_start zeroes them; otherwise the brake that Finish leaves at 1
// would carry over to the next truck.
float WheelVehicle::gaz = 0.0f;
float WheelVehicle::brake = 0.0f;
float WheelVehicle::steer = 0.0f;
// bust_on and change_stats are one-time requests: on_frame acts on them and clears them.
bool WheelVehicle::bust_on = false;
bool WheelVehicle::change_stats = false;

namespace {
// Torque that keeps a wheel "driven" without pushing: Bullet must not see a zero motor.
constexpr float kIdleTorque = 0.0001f;
// Holds the truck from on_start until the first fixed step, and again once a parked truck has
// slowed below 1 km/h.
constexpr float kStandingBrake = 100000.0f;
constexpr float kDrivingDrag = 0.02f;
// Past the rated speed the drive fades out over this share of it, so the rating is the
// truck's top speed on the flat (a boost pad or a slope can still carry it beyond).
constexpr float kGovernorBand = 0.03f;
// Backing up, the drive fades out over the last km/h below the reverse speed.
constexpr float kReverseBand = 2.0f;

// The share of the drive's torque left at a speed: full below the rated speed and the
// reverse speed, none past their bands.
float drive_share(float throttle, float speed, float max_speed, float reverse_speed) {
  if (throttle > 0 && speed >= max_speed) {
    // With a rating of 100 the band is 3 km/h: at 101.5 half the torque is left, at 103 none. The
    // 0.5 minimum avoids a division by zero for a rating of 0.
    const float band = std::max(std::abs(max_speed) * kGovernorBand, 0.5f);
    return std::clamp(1.0f - (speed - max_speed) / band, 0.0f, 1.0f);
  }
  // Speed is negative in reverse, so the sum is what remains to the limit. With a reverse speed of
  // 20, -18 still gives the full share, -19 gives 0.5 and -20 none.
  if (throttle < 0 && speed < 0)
    return std::clamp((reverse_speed + speed) / kReverseBand, 0.0f, 1.0f);
  // Throttle against the motion, such as braking while still rolling forward below the rating,
  // keeps its full torque.
  return 1.0f;
}
}  // namespace

// The nearest vehicle at or above the object wins. The children are searched only when there is
// none, so an object that merely holds the truck finds it too.
WheelVehicle* vehicle_of(eng::Object* o) {
  if (!o) return nullptr;
  for (eng::Object* p = o; p; p = p->parent())
    if (auto* v = p->get<WheelVehicle>()) return v;
  return o->get_in_children<WheelVehicle>();
}

// Looks upward only, unlike vehicle_of; a null object skips the loop and gives null.
eng::RigidBody* body_of(eng::Object* o) {
  for (eng::Object* p = o; p; p = p->parent())
    if (auto* rb = p->get<eng::RigidBody>()) return rb;
  return nullptr;
}

void WheelVehicle::SteerAngle(float v) {
  steerAngle = std::clamp(v, 0.0f, 50.0f);
}
// The lower limit stays above zero because a share of 0 would leave the wheels at their old angle.
void WheelVehicle::SteerSpeed(float v) {
  steerSpeed = std::clamp(v, 0.001f, 1.0f);
}
void WheelVehicle::JumpVel(float v) {
  jumpVel = std::clamp(v, 1.0f, 1.5f);
}
void WheelVehicle::DriftIntensity(float v) {
  driftIntensity = std::clamp(v, 0.0f, 2.0f);
}
void WheelVehicle::Downforce(float v) {
  downforce = std::clamp(v, 0.0f, 5.0f);
}
void WheelVehicle::Steering(float v) {
  steering = std::clamp(v, -1.0f, 1.0f);
}
// On a player's truck with throttleInput set this lasts until the next fixed step, where gaz minus
// brake replaces it.
void WheelVehicle::Throttle(float v) {
  throttle = std::clamp(v, -1.0f, 1.0f);
}
void WheelVehicle::Boost(float v) {
  // The inner max keeps the upper bound from dropping below the lower one, which std::clamp does
  // not allow.
  boost = std::clamp(v, 0.0f, std::max(0.0f, maxBoost));
}
void WheelVehicle::BoostRegen(float v) {
  boostRegen = std::clamp(v, 0.0f, 1.0f);
}

float WheelVehicle::GetInput(const std::string& input) const {
  return eng::input().axis(input);
}

// True only if no wheel is missing, not live or off the ground. The answer is kept for the frame,
// so several fixed steps within one frame share the first result.
bool WheelVehicle::IsGrounded() {
  const long long frame = world().time().frame();
  if (lastGroundCheck == frame) return isGrounded;
  lastGroundCheck = frame;
  isGrounded = true;
  for (const auto& ref : wheels) {
    eng::Wheel* w = ref.get();
    if (!w || !w->is_live() || !w->is_grounded()) {
      isGrounded = false;
      break;
    }
  }
  return isGrounded;
}

void WheelVehicle::on_start() {
  boost = maxBoost;
  gaz = 0;
  brake = 0;
  eng::RigidBody* rb = object().get<eng::RigidBody>();
  body_ = rb;
  spawnPosition = object().world_position();
  spawnRotation = object().world_rotation();
  if (rb && centerOfMass) {
    // Takes the marker into the truck's own axes: the offset from the truck first, then the
    // truck's rotation undone.
    const glm::vec3 local =
        glm::inverse(spawnRotation) * (centerOfMass->world_position() - spawnPosition);
    rb->set_center_of_mass(local);
  }
  std::vector<eng::Wheel*> found;
  object().get_all_in_children(found, true);
  wheels.assign(found.begin(), found.end());
  for (eng::Wheel* w : found) {
    w->set_motor_torque(kIdleTorque);
    w->set_brake_torque(kStandingBrake);
  }
}

void WheelVehicle::on_frame() {
  if (change_stats) {
    if (auto* table = game_component<CarCharasteristic>()) {
      max_speed = table->speed_of(GameController::active_car_id);
      power = table->power_of(GameController::active_car_id);
    }
    eng::log("New Stats");
    // Cleared even if no table was found, so a request gets one try.
    change_stats = false;
  }
  if (isPlayer) CarUI::read_keys();
  for (const auto& ref : gasParticles) {
    eng::Particles* p = ref.get();
    if (!p) continue;
    if (!p->is_playing()) p->play();
    if (handbrake) {
      p->set_emission_rate(0);
    } else {
      // Up to a throttle of 0.2 the rate idles at 30 (150 * 0.2); from about 0.67 it is capped at
      // 100.
      const float target = std::clamp(150.0f * throttle, 30.0f, 100.0f);
      const float now = p->current_emission_rate();
      // Closes a tenth of the gap per frame: from 30 towards 100 it goes to 37, then 43.3.
      p->set_emission_rate(now + (target - now) * 0.1f);
    }
  }
  if (isPlayer && allowBoost)
    boost = std::min(boost + world().time().delta() * boostRegen, maxBoost);
  if (bust_on) {
    start_sequence(Timer());
    bust_on = false;
  }
}

// BoostFunc looks at boost_b in the fixed step, so the push goes on until this sequence lowers the
// flag.
eng::Sequence WheelVehicle::Timer() {
  boost_b = true;
  co_await eng::wait_seconds(2.0f);
  boost_b = false;
}

void WheelVehicle::on_fixed_step() {
  eng::RigidBody* rb = body_.get();
  if (!rb) return;
  eng::Object& o = object();
  const glm::vec3 velocity = rb->velocity();
  // Local z is forward and 3.6 turns m/s into km/h: 10 m/s reads 36, and rolling backwards reads
  // negative.
  speed = o.to_local_direction(velocity).z * 3.6f;
  if (isPlayer) {
    // The brake alone gives -1, so it also reverses the truck; both pedals together cancel out.
    if (!throttleInput.empty()) throttle = gaz - brake;
    steering = steer * steerAngle;
    // 100 is the square of 10 m/s, so a drift needs more than 36 km/h in any direction.
    drift = GetInput(driftInput) > 0 && glm::dot(velocity, velocity) > 100.0f;
    jumping = GetInput(jumpInput) != 0;
  }
  // The share of the remaining angle covered per step: at 0.2 a wheel at 0 asked for 30 turns to
  // 6, then 10.8. A share of 1 gets there at once.
  const float share = std::clamp(steerSpeed, 0.0f, 1.0f);
  for (const auto& ref : turnWheel)
    if (eng::Wheel* w = ref.get())
      w->set_steer_angle(w->steer_angle() + (steering - w->steer_angle()) * share);
  // Released first, because the pedal branch sets no brake: the torque left from coasting would
  // otherwise work against the motor.
  for (const auto& ref : wheels)
    if (eng::Wheel* w = ref.get()) w->set_brake_torque(0);

  // Tested before the pedals: Finish leaves the brake at 1, which the pedal branch would turn into
  // reverse drive.
  if (parked) {
    // Slowing as with no pedal (a sudden halt would throw the load), then standing fast.
    const float hold = std::abs(speed) < 1.0f ? kStandingBrake : brakeForce;
    for (const auto& ref : wheels)
      if (eng::Wheel* w = ref.get()) {
        w->set_motor_torque(kIdleTorque);
        w->set_brake_torque(hold);
      }
  } else if (gaz == 0 && brake == 0) {
    for (const auto& ref : wheels)
      if (eng::Wheel* w = ref.get()) {
        w->set_motor_torque(kIdleTorque);
        w->set_brake_torque(brakeForce);
      }
  } else if (gaz == 1 || brake == 1) {
    // The drive is shared among the driven wheels. With full throttle, power 1000, gearing 4 and
    // four wheels, each gets 1000 below the rated speed; from there on the gearing drops out,
    // leaving 250 for drive_share to fade.
    const float n = static_cast<float>(driveWheel.size());
    const float geared =
        speed < max_speed ? throttle * power * diffGearing / n : throttle * power / n;
    const float torque = geared * drive_share(throttle, speed, max_speed, reverse_speed);
    for (const auto& ref : driveWheel)
      if (eng::Wheel* w = ref.get()) w->set_motor_torque(torque);
    rb->set_drag(kDrivingDrag);
  }

  if (jumping && isPlayer) {
    if (!IsGrounded()) return;
    rb->add_force(jumpVel * o.up(), eng::ForceMode::velocity_change);
  }
  BoostFunc();
  // A zero steer angle setting would divide by zero: no steering share at all then.
  const float steer_share = steerAngle != 0 ? steering / steerAngle : 0.0f;
  if (drift && allowDrift) {
    glm::vec3 side = -o.right();
    // Flattened so that the push stays level. A truck lying on its side may have no level part
    // left, and normalising a zero vector would give no valid direction, hence the length test.
    side.y = 0;
    side = glm::dot(side, side) > 0 ? glm::normalize(side) : side;
    // At 70 km/h with full throttle and full left steer (share -1) the factor is mass * 10 * -1,
    // which turns the leftward vector into a push to the right, out of the bend.
    if (steering != 0) side *= rb->mass * speed / 7.0f * throttle * steer_share;
    const glm::vec3 twist = o.up() * 0.1f * steer_share;
    rb->add_force(side * driftIntensity, eng::ForceMode::force);
    rb->add_torque(twist * driftIntensity, eng::ForceMode::velocity_change);
  }
  // Nothing at a standstill, and growing in line with the forward speed.
  rb->add_force(-o.up() * speed * downforce, eng::ForceMode::force);
}

void WheelVehicle::BoostFunc() {
  eng::RigidBody* rb = body_.get();
  // The first particle system stands for the whole list: whether it plays decides if the list is
  // started or stopped, so that happens on a change and not at each step.
  eng::Particles* first = boostParticles.empty() ? nullptr : boostParticles.front().get();
  if (boost_b) {
    if (rb) rb->add_force(boostForce * object().forward(), eng::ForceMode::force);
    // The meter drains by one unit a second while the boost runs, and on_frame refills it by
    // boostRegen a second.
    boost = std::max(boost - world().time().fixed_delta(), 0.0f);
    if (first && !first->is_playing())
      for (const auto& ref : boostParticles)
        if (eng::Particles* p = ref.get()) p->play();
  } else if (first && first->is_playing()) {
    for (const auto& ref : boostParticles)
      if (eng::Particles* p = ref.get()) p->stop();
  }
}

void WheelVehicle::ResetPos() {
  // The crates still riding on the bed go back with the truck, where they lie on it; a
  // crate that has left the bed stays where it is (and is lost when it lands), so putting
  // the truck back never brings a crate back onto it.
  eng::Object& truck = object();
  const glm::vec3 from = truck.world_position();
  // The rotation from the present pose to the spawn pose. Applied to a crate's offset it keeps the
  // crate's place on the bed: one lying 1 m ahead of the truck's origin ends up 1 m ahead along
  // the spawn heading.
  const glm::quat turn = spawnRotation * glm::inverse(truck.world_rotation());
  std::vector<eng::RigidBody*> bodies;
  truck.get_all_in_children(bodies);
  struct Rider {
    eng::RigidBody* body;
    glm::vec3 position;
    glm::quat rotation;
  };
  // Collected before the truck moves, since both the offsets and rides_on_bed are measured from
  // its present pose.
  std::vector<Rider> riders;
  for (eng::RigidBody* rb : bodies) {
    const eng::Object& o = rb->object();
    if (&o == &truck || rb->is_kinematic || !rides_on_bed(o.world_position())) continue;
    riders.push_back(
        {rb, spawnPosition + turn * (o.world_position() - from), turn * o.world_rotation()});
  }
  if (eng::RigidBody* rb = body_.get()) {
    rb->move_to(spawnPosition, spawnRotation);
    // Without this the truck would arrive with the speed and spin it had before the move.
    rb->set_velocity(glm::vec3(0.0f));
    rb->set_angular_velocity(glm::vec3(0.0f));
  } else {
    // With no body to move, the object itself is placed.
    truck.set_world_position(spawnPosition);
    truck.set_world_rotation(spawnRotation);
  }
  for (const Rider& r : riders) {
    r.body->move_to(r.position, r.rotation);
    r.body->set_velocity(glm::vec3(0.0f));
    r.body->set_angular_velocity(glm::vec3(0.0f));
  }
}

bool WheelVehicle::rides_on_bed(const glm::vec3& world_point) const {
  const eng::Object& truck = object();
  const eng::BoxCollider* chassis = truck.get<eng::BoxCollider>();
  // With no chassis box there is no bed to measure, so ResetPos takes no crate along.
  if (!chassis) return false;
  // Measured from the chassis centre along the truck's own axes, so a tilted truck gives the same
  // answer as a level one.
  const glm::vec3 p =
      glm::inverse(truck.world_rotation()) * (world_point - truck.world_position()) -
      chassis->center;
  const glm::vec3 half = chassis->size * 0.5f;
  // Over the chassis, within its outline (a crate's half width of slack over the sides),
  // and no higher than a stacked load: not fallen beside it, under it or flying off.
  constexpr float kSlack = 0.3f, kLoadHeight = 3.0f;
  // For a chassis 2 wide and 1 high, a point 1.2 to the side still counts and one at 1.4 does not;
  // its height may run from the box's centre up to 3.5 above it.
  return std::abs(p.x) <= half.x + kSlack && std::abs(p.z) <= half.z + kSlack && p.y >= 0.0f &&
         p.y <= half.y + kLoadHeight;
}

void WheelVehicle::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  // Reported because on_fixed_step returns at once without a body, leaving the truck undriven.
  if (!object().get<eng::RigidBody>())
    problems.push_back({"", "the truck needs a RigidBody on the same object"});
  if (driveWheel.empty()) problems.push_back({"driveWheel", "no wheel drives the truck"});
}

void WheelVehicle::describe(eng::TypeBuilder<WheelVehicle>& t) {
  t.shared("gaz", &WheelVehicle::gaz)
      .shared("brake", &WheelVehicle::brake)
      .shared("steer", &WheelVehicle::steer)
      .shared("bust_on", &WheelVehicle::bust_on)
      .shared("change_stats", &WheelVehicle::change_stats)
      .field("isPlayer", &WheelVehicle::isPlayer)
      .field("throttleInput", &WheelVehicle::throttleInput)
      .field("jumpInput", &WheelVehicle::jumpInput)
      .field("driftInput", &WheelVehicle::driftInput)
      .field("driveWheel", &WheelVehicle::driveWheel)
      .field("turnWheel", &WheelVehicle::turnWheel)
      .field("power", &WheelVehicle::power)
      .field("max_speed", &WheelVehicle::max_speed)
      .field("diffGearing", &WheelVehicle::diffGearing)
      .field("brakeForce", &WheelVehicle::brakeForce)
      .field("steerAngle", &WheelVehicle::steerAngle)
      .field("steerSpeed", &WheelVehicle::steerSpeed)
      .field("jumpVel", &WheelVehicle::jumpVel)
      .field("driftIntensity", &WheelVehicle::driftIntensity)
      .field("centerOfMass", &WheelVehicle::centerOfMass)
      .field("downforce", &WheelVehicle::downforce)
      .field("allowDrift", &WheelVehicle::allowDrift)
      .field("gasParticles", &WheelVehicle::gasParticles)
      .field("allowBoost", &WheelVehicle::allowBoost)
      .field("maxBoost", &WheelVehicle::maxBoost)
      .field("boostRegen", &WheelVehicle::boostRegen)
      .field("boostForce", &WheelVehicle::boostForce)
      .field("boostParticles", &WheelVehicle::boostParticles)
      .field("reverse_speed", &WheelVehicle::reverse_speed)
      .field("boost_b", &WheelVehicle::boost_b)
      .field("boost", &WheelVehicle::boost)
      .field("throttle", &WheelVehicle::throttle)
      .field("steering", &WheelVehicle::steering)
      .field("speed", &WheelVehicle::speed)
      .field("handbrake", &WheelVehicle::handbrake)
      .field("drift", &WheelVehicle::drift)
      .field("jumping", &WheelVehicle::jumping)
      .field("isGrounded", &WheelVehicle::isGrounded)
      .field("parked", &WheelVehicle::parked)
      .field("lastGroundCheck", &WheelVehicle::lastGroundCheck)
      .field("spawnPosition", &WheelVehicle::spawnPosition)
      .field("spawnRotation", &WheelVehicle::spawnRotation)
      .field("wheels", &WheelVehicle::wheels)
      .op("ResetPos", &WheelVehicle::ResetPos)
      .op("toogleHandbrake", &WheelVehicle::toogleHandbrake);
}
ENG_COMPONENT(WheelVehicle);

}  // namespace hv
