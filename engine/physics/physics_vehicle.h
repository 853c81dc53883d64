#pragma once
// Private to engine/physics: the raycast vehicle behind a VehicleId.
#include <memory>
#include <vector>

#include "engine/physics/physics_internal.h"

namespace eng {

// Wheel rays that see only solid ground: not the chassis itself, not triggers, not
// bodies whose collision response is off (the stock raycaster stops at a trigger pad
// and then reports no ground at all, which drops the vehicle).
class GroundRaycaster : public btVehicleRaycaster {
 public:
  GroundRaycaster(const btDynamicsWorld& world, const btCollisionObject* chassis)
      : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;

 private:
  const btDynamicsWorld& world_;
  const btCollisionObject* chassis_;
};

struct WheelControl {
  float motor = 0.0f;  // N·m
  float brake = 0.0f;  // N·m
  float steer = 0.0f;  // degrees
  bool operator==(const WheelControl&) const = default;
};

struct WheelState {
  WheelSettings settings;
  WheelControl now;          // as last set
  WheelControl applied;      // as handed to the previous step
  float last_length = 0.0f;  // suspension length of the last substep, unclamped
};

class VehicleRecord;

// Bullet's raycast vehicle plus our torque conversion, the bump stop, and rest while asleep.
class RaycastCar : public btRaycastVehicle {
 public:
  RaycastCar(const btVehicleTuning& tuning, btRigidBody* chassis, btVehicleRaycaster* rays,
             VehicleRecord& owner)
      : btRaycastVehicle(tuning, chassis, rays), owner_(owner) {}
  void updateVehicle(btScalar step) override;

 private:
  void drive_and_brake(btScalar step);
  void bump_stops(btScalar step);
  VehicleRecord& owner_;
};

class VehicleRecord {
 public:
  VehicleId id;
  BodyId chassis;
  std::vector<WheelState> wheels;
  float bump_stop = 0.1f;
  std::unique_ptr<GroundRaycaster> rays;
  std::unique_ptr<RaycastCar> car;

  // Wheel connections follow the chassis' centre of mass (Bullet's frame for the chassis).
  void place_wheels(const btVector3& com);
};

}  // namespace eng
