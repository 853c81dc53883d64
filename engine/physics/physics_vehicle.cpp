#include "engine/physics/physics_vehicle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/log.h"

namespace eng {
namespace {

// With the -X axle Bullet pushes a positive engine force towards +Z: forward.
constexpr float kEngineSign = 1.0f;
// Bullet turns a positive steering value about the up axis, +Z towards +X: a right turn.
constexpr float kSteerSign = 1.0f;

class WheelRay : public btCollisionWorld::ClosestRayResultCallback {
 public:
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* chassis)
      : ClosestRayResultCallback(from, to), chassis_(chassis) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return obj != chassis_ && obj->hasContactResponse();
  }

 private:
  const btCollisionObject* chassis_;
};

}  // namespace

void* GroundRaycaster::castRay(const btVector3& from, const btVector3& to,
                               btVehicleRaycasterResult& result) {
  WheelRay ray(from, to, chassis_);
  world_.rayTest(from, to, ray);
  if (!ray.hasHit()) return nullptr;
  result.m_hitPointInWorld = ray.m_hitPointWorld;
  result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
  result.m_distFraction = ray.m_closestHitFraction;
  return const_cast<btCollisionObject*>(ray.m_collisionObject);
}

void RaycastCar::updateVehicle(btScalar step) {
  // A sleeping chassis stays put: Bullet would still push it with suspension impulses
  // that nothing integrates, and ray-cast every wheel for nothing.
  if (!getRigidBody()->isActive()) return;
  drive_and_brake(step);
  btRaycastVehicle::updateVehicle(step);
  bump_stops(step);
}

// Torques at the wheel become Bullet's engine force (N) and brake (max impulse per
// substep). Bullet ignores the brake while any engine force is set, so the larger of
// the two torques decides: a brake beats a token motor torque.
void RaycastCar::drive_and_brake(btScalar step) {
  for (int i = 0; i < getNumWheels(); ++i) {
    const WheelState& w = owner_.wheels[static_cast<size_t>(i)];
    btWheelInfo& info = m_wheelInfo[i];
    const float r = w.settings.radius;
    if (w.applied.brake > std::fabs(w.applied.motor)) {
      info.m_engineForce = 0;
      info.m_brake = w.applied.brake / r * step;
    } else {
      info.m_engineForce = kEngineSign * w.applied.motor / r;
      info.m_brake = 0;
    }
  }
}

// The ray suspension's spring and damper soften a hard bump a lot. Past its travel a
// wheel hits a stop: a share of the speed at which the ground came up under it (from the
// change of the ray's length, so the slope's normal cannot fake it) goes into an upward
// kick on the chassis at that wheel. Taken fast, a bump throws what lies loose on the bed;
// taken slowly, the wheel hardly reaches the stop.
void RaycastCar::bump_stops(btScalar step) {
  btRigidBody* body = getRigidBody();
  for (int i = 0; i < getNumWheels(); ++i) {
    WheelState& w = owner_.wheels[static_cast<size_t>(i)];
    const btWheelInfo::RaycastInfo& ray = m_wheelInfo[i].m_raycastInfo;
    const btVector3 up = -ray.m_wheelDirectionWS;
    // Unclamped: Bullet stops its own length at the travel limit.
    const btScalar length =
        ray.m_isInContact ? (ray.m_hardPointWS - ray.m_contactPointWS).dot(up) - w.settings.radius
                          : w.settings.rest_length;
    const btScalar before = w.last_length;
    w.last_length = length;
    if (owner_.bump_stop <= 0 || length >= w.settings.rest_length - w.settings.max_travel) continue;
    const btScalar closing = (before - length) / step;  // how fast the ground came up this substep
    if (closing <= 0) continue;
    const btVector3 rel = ray.m_hardPointWS - body->getCenterOfMassPosition();
    const btScalar denom = body->computeImpulseDenominator(ray.m_hardPointWS, up);
    if (denom <= 0) continue;
    body->applyImpulse(up * (closing * owner_.bump_stop / denom), rel);
  }
}

void VehicleRecord::place_wheels(const btVector3& com) {
  for (size_t i = 0; i < wheels.size(); ++i)
    car->getWheelInfo(static_cast<int>(i)).m_chassisConnectionPointCS =
        to_bt(wheels[i].settings.connection) - com;
}

// --- the world's side ---

VehicleRecord* PhysicsWorld::Impl::get(VehicleId id) const {
  if (id.index == 0 || id.index >= vehicles.size()) return nullptr;
  VehicleRecord* v = vehicles[id.index].get();
  return v && v->id.generation == id.generation ? v : nullptr;
}

void PhysicsWorld::Impl::destroy_vehicle(uint32_t index) {
  world.removeVehicle(vehicles[index]->car.get());
  vehicles[index].reset();
  free_vehicles.push_back(index);
}

// Controls changed since the last step wake the chassis (Bullet never wakes it for a
// changed engine force); unchanged ones let a parked vehicle sleep. A steer angle easing
// back to centre creeps by ever smaller amounts, so changes below a hair do not count.
void PhysicsWorld::Impl::vehicles_before_step() {
  constexpr float hair = 1e-3f;  // N·m or degrees
  for (auto& v : vehicles) {
    if (!v) continue;
    bool changed = false;
    for (size_t i = 0; i < v->wheels.size(); ++i) {
      WheelState& w = v->wheels[i];
      if (w.now == w.applied) continue;
      changed = changed || std::fabs(w.now.motor - w.applied.motor) > hair ||
                std::fabs(w.now.brake - w.applied.brake) > hair ||
                std::fabs(w.now.steer - w.applied.steer) > hair;
      w.applied = w.now;
      v->car->setSteeringValue(kSteerSign * glm::radians(w.applied.steer), static_cast<int>(i));
    }
    if (changed)
      if (BodyRecord* c = get(v->chassis)) c->body->activate(true);
  }
}

VehicleId PhysicsWorld::create_vehicle(BodyId chassis, const VehicleSettings& s) {
  Impl& w = *impl_;
  BodyRecord* c = w.get(chassis);
  if (!c || c->mass <= 0 || c->kinematic) {
    log_problem("physics: a vehicle needs a dynamic chassis body");
    return {};
  }
  if (s.wheels.empty()) {
    log_problem("physics: vehicle on \"" + *c->tag + "\" has no wheels");
    return {};
  }
  for (const WheelSettings& ws : s.wheels)
    if (!(ws.radius > 0) || !(ws.rest_length >= 0) || !(ws.max_travel >= 0)) {
      log_problem("physics: vehicle on \"" + *c->tag + "\" has a wheel without size");
      return {};
    }

  auto v = std::make_unique<VehicleRecord>();
  v->chassis = chassis;
  v->bump_stop = std::clamp(s.bump_stop, 0.0f, 1.0f);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = s.suspension_stiffness;
  tuning.m_suspensionCompression = s.compression_damping;
  tuning.m_suspensionDamping = s.relaxation_damping;
  tuning.m_frictionSlip = s.tyre_friction;
  tuning.m_maxSuspensionForce = s.max_suspension_force;
  v->rays = std::make_unique<GroundRaycaster>(w.world, c->body.get());
  v->car = std::make_unique<RaycastCar>(tuning, c->body.get(), v->rays.get(), *v);
  v->car->setCoordinateSystem(0, 1, 2);  // right X, up Y, forward Z
  for (const WheelSettings& ws : s.wheels) {
    tuning.m_maxSuspensionTravelCm = ws.max_travel * 100.0f;
    btWheelInfo& info =
        v->car->addWheel(to_bt(ws.connection) - c->com, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                         ws.rest_length, ws.radius, tuning, ws.is_front);
    info.m_rollInfluence = s.roll_influence;
    v->wheels.push_back({ws, {}, {}, ws.rest_length});
  }
  v->car->resetSuspension();
  w.world.addVehicle(v->car.get());

  uint32_t index;
  if (!w.free_vehicles.empty()) {
    index = w.free_vehicles.back();
    w.free_vehicles.pop_back();
  } else {
    index = static_cast<uint32_t>(w.vehicles.size());
    w.vehicles.emplace_back();
    w.vehicle_generation.push_back(0);
  }
  v->id = {index, ++w.vehicle_generation[index]};
  VehicleId id = v->id;
  w.vehicles[index] = std::move(v);
  return id;
}

bool PhysicsWorld::remove_vehicle(VehicleId id) {
  if (!impl_->get(id)) return false;
  impl_->destroy_vehicle(id.index);
  return true;
}

bool PhysicsWorld::is_valid(VehicleId id) const {
  return impl_->get(id) != nullptr;
}

BodyId PhysicsWorld::chassis(VehicleId id) const {
  const VehicleRecord* v = impl_->get(id);
  return v ? v->chassis : BodyId{};
}

int PhysicsWorld::wheel_count(VehicleId id) const {
  const VehicleRecord* v = impl_->get(id);
  return v ? static_cast<int>(v->wheels.size()) : 0;
}

namespace {
WheelState* wheel_of(PhysicsWorld::Impl& w, VehicleId id, int wheel, bool complain) {
  VehicleRecord* v = w.get(id);
  if (!v) return nullptr;
  if (wheel < 0 || static_cast<size_t>(wheel) >= v->wheels.size()) {
    if (complain) log("physics: no wheel " + std::to_string(wheel) + " on this vehicle");
    return nullptr;
  }
  return &v->wheels[static_cast<size_t>(wheel)];
}
}  // namespace

void PhysicsWorld::set_motor_torque(VehicleId id, int wheel, float nm) {
  if (WheelState* w = wheel_of(*impl_, id, wheel, true); w && std::isfinite(nm)) w->now.motor = nm;
}

float PhysicsWorld::motor_torque(VehicleId id, int wheel) const {
  const WheelState* w = wheel_of(*impl_, id, wheel, false);
  return w ? w->now.motor : 0.0f;
}

void PhysicsWorld::set_brake_torque(VehicleId id, int wheel, float nm) {
  if (WheelState* w = wheel_of(*impl_, id, wheel, true); w && std::isfinite(nm))
    w->now.brake = std::max(0.0f, nm);
}

float PhysicsWorld::brake_torque(VehicleId id, int wheel) const {
  const WheelState* w = wheel_of(*impl_, id, wheel, false);
  return w ? w->now.brake : 0.0f;
}

void PhysicsWorld::set_steer_angle(VehicleId id, int wheel, float degrees) {
  if (WheelState* w = wheel_of(*impl_, id, wheel, true); w && std::isfinite(degrees))
    w->now.steer = degrees;
}

float PhysicsWorld::steer_angle(VehicleId id, int wheel) const {
  const WheelState* w = wheel_of(*impl_, id, wheel, false);
  return w ? w->now.steer : 0.0f;
}

bool PhysicsWorld::is_grounded(VehicleId id, int wheel) const {
  const VehicleRecord* v = impl_->get(id);
  if (!v || wheel < 0 || wheel >= v->car->getNumWheels()) return false;
  return v->car->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

WheelPose PhysicsWorld::wheel_pose(VehicleId id, int wheel) const {
  VehicleRecord* v = impl_->get(id);
  if (!v || wheel < 0 || wheel >= v->car->getNumWheels()) return {};
  // Bullet's own update leaves the pose of the last substep; a moved chassis since
  // (a teleport) must show its wheels with it, so the pose is rebuilt here.
  btWheelInfo& info = v->car->getWheelInfo(wheel);
  const btScalar length = info.m_raycastInfo.m_suspensionLength;
  const bool contact = info.m_raycastInfo.m_isInContact;
  v->car->updateWheelTransform(wheel, false);
  info.m_raycastInfo.m_suspensionLength = length;
  info.m_raycastInfo.m_isInContact = contact;
  const btTransform& t = v->car->getWheelTransformWS(wheel);
  return {to_glm(t.getOrigin()), to_glm(t.getRotation())};
}

}  // namespace eng
