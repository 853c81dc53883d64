#pragma once
// A small test track and a flat-bed truck with loose crates, shared by the physics
// tests and the physics benchmark.
#include <cmath>
#include <vector>

#include "engine/physics/physics_world.h"

namespace eng::rig {

constexpr float kChassisMass = 1500.0f;
constexpr glm::vec3 kChassisHalf{1.1f, 0.35f, 2.6f};
constexpr float kWheelRadius = 0.45f;
constexpr float kCrateHalf = 0.25f;
constexpr float kCrateMass = 10.0f;

// A long flat road (top at y = 0) along +Z, tagged "ground".
inline BodyId make_road(PhysicsWorld& w, float length = 400.0f) {
  BodySettings s;
  s.shape.half_extents = {40.0f, 0.5f, length * 0.5f};
  s.position = {0.0f, -0.5f, length * 0.5f - 20.0f};
  s.tag = "ground";
  return w.create_body(s);
}

// A road of any length as two triangles: a box kilometres long loses precision in
// Bullet's ray and box tests, a flat mesh does not.
inline BodyId make_long_road(PhysicsWorld& w, float length) {
  BodySettings s;
  s.shape.kind = ShapeKind::mesh;
  s.shape.vertices = {{-40, 0, -20}, {40, 0, -20}, {40, 0, length}, {-40, 0, length}};
  s.shape.indices = {0, 2, 1, 0, 3, 2};
  s.tag = "ground";
  return w.create_body(s);
}

// A speed hump across the road at z: ramps of `ramp` metres up to `height`, a flat top
// of half a metre, the same ramp down. A triangle mesh, as a road would be.
inline BodyId make_bump(PhysicsWorld& w, float z, float height, float ramp = 0.8f) {
  BodySettings s;
  s.shape.kind = ShapeKind::mesh;
  const float zs[] = {-ramp - 0.25f, -0.25f, 0.25f, ramp + 0.25f};
  const float ys[] = {0.0f, height, height, 0.0f};
  for (int i = 0; i < 4; ++i)
    for (float x : {-6.0f, 6.0f}) s.shape.vertices.push_back({x, ys[i], zs[i]});
  for (uint32_t i = 0; i < 3; ++i) {  // strip of quads, wound to face up
    const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    for (uint32_t v : {a, c, b, b, c, d}) s.shape.indices.push_back(v);
  }
  s.position = {0.0f, 0.0f, z};
  s.tag = "bump";
  return w.create_body(s);
}

struct Truck {
  BodyId chassis;
  VehicleId car;
  std::vector<BodyId> crates;
};

inline VehicleSettings truck_wheels() {
  VehicleSettings v;
  for (float z : {1.7f, -1.7f})
    for (float x : {-0.95f, 0.95f}) {
      WheelSettings w;
      w.connection = {x, -0.2f, z};
      w.radius = kWheelRadius;
      w.rest_length = 0.35f;
      w.max_travel = 0.2f;
      w.is_front = z > 0;
      w.steers = z > 0;
      v.wheels.push_back(w);
    }
  return v;
}

inline BodySettings crate_settings(glm::vec3 at) {
  BodySettings s;
  s.shape.half_extents = glm::vec3(kCrateHalf);
  s.mass = kCrateMass;
  s.position = at;
  s.tag = "crate";
  return s;
}

// A truck facing +Z standing on the road at (x, z), with `crates` loose crates on its
// bed in layers of 4 across by 10 along.
inline Truck make_truck(PhysicsWorld& w, glm::vec3 at, int crates,
                        const VehicleSettings& wheels = truck_wheels()) {
  Truck t;
  BodySettings c;
  c.shape.half_extents = kChassisHalf;
  c.mass = kChassisMass;
  c.position = at + glm::vec3(0.0f, 0.95f, 0.0f);
  c.tag = "Player";
  t.chassis = w.create_body(c);
  t.car = w.create_vehicle(t.chassis, wheels);
  const float gap = 0.02f;
  const float step = 2 * kCrateHalf + gap;
  const float bed = c.position.y + kChassisHalf.y + kCrateHalf + 0.005f;
  for (int i = 0; i < crates; ++i) {
    const int layer = i / 40, across = i % 4, along = (i / 4) % 10;
    glm::vec3 p{(static_cast<float>(across) - 1.5f) * step,
                bed + static_cast<float>(layer) * (step - gap + 0.005f),
                (static_cast<float>(along) - 4.5f) * step};
    t.crates.push_back(
        w.create_body(crate_settings(at + glm::vec3(p.x, 0.0f, p.z) + glm::vec3(0, p.y, 0))));
  }
  return t;
}

// Full drive on the rear wheels (the wheels with index 2, 3), nothing else.
inline void drive(PhysicsWorld& w, const Truck& t, float torque, float brake = 0.0f,
                  float steer = 0.0f) {
  for (int i = 0; i < 4; ++i) {
    w.set_motor_torque(t.car, i, i >= 2 ? torque : 0.0f);
    w.set_brake_torque(t.car, i, brake);
    w.set_steer_angle(t.car, i, i < 2 ? steer : 0.0f);
  }
}

// Crates whose centre is still above the bed and within its outline.
inline int crates_on_bed(const PhysicsWorld& w, const Truck& t) {
  const glm::vec3 base = w.position(t.chassis);
  const glm::quat rot = w.rotation(t.chassis);
  int n = 0;
  for (BodyId id : t.crates) {
    const glm::vec3 local = glm::inverse(rot) * (w.position(id) - base);
    if (local.y > kChassisHalf.y && std::abs(local.x) < kChassisHalf.x &&
        std::abs(local.z) < kChassisHalf.z)
      ++n;
  }
  return n;
}

}  // namespace eng::rig
