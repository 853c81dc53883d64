#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/truck_rig.h"

namespace eng {
namespace {

constexpr float kVehicleStep = 0.02f;

struct Track {
  PhysicsWorld w;
  BodyId road;
  rig::Truck truck;
  explicit Track(int crates = 0)
      : road(rig::make_road(w)), truck(rig::make_truck(w, {0, 0, 0}, crates)) {
    settle();
  }
  void settle() {
    for (int i = 0; i < 50; ++i) step(0, 1500);
  }
  void step(float torque, float brake = 0, float steer = 0) {
    rig::drive(w, truck, torque, brake, steer);
    w.step(kVehicleStep);
  }
  glm::vec3 pos() const { return w.position(truck.chassis); }
  glm::vec3 vel() const { return w.velocity(truck.chassis); }
  // Sets the truck and its load rolling forward at once, as if it had got up to speed.
  void roll(float speed) {
    w.set_velocity(truck.chassis, {0, 0, speed});
    for (BodyId c : truck.crates) w.set_velocity(c, {0, 0, speed});
  }
  // A centred load of loose crates, 3 across and 4 along, resting on the bed.
  void load() {
    const float y = pos().y + rig::kChassisHalf.y + rig::kCrateHalf + 0.01f;
    for (int i = 0; i < 12; ++i)
      truck.crates.push_back(
          w.create_body(rig::crate_settings({(static_cast<float>(i % 3) - 1.0f) * 0.6f, y,
                                             (static_cast<float>(i / 3) - 1.5f) * 0.6f})));
    for (int i = 0; i < 50; ++i) step(0, 1500);
  }
  // Crates that touched the road in the steps run by `drive`, each counted once.
  int lost(int steps, const std::function<void(int)>& drive) {
    std::set<uint32_t> gone;
    for (int i = 0; i < steps; ++i) {
      drive(i);
      for (const ContactBegin& c : w.contact_begins()) {
        const BodyId other = c.a == road ? c.b : c.b == road ? c.a : BodyId{};
        if (other && w.tag(other) == "crate") gone.insert(other.index);
      }
    }
    return static_cast<int>(gone.size());
  }
};

TEST(Vehicle, StandsOnAllWheelsAtSuspensionHeight) {
  Track t;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(t.w.is_grounded(t.truck.car, i)) << i;
  // radius + rest length + connection height, less the static compression (g / 4 / stiffness)
  EXPECT_NEAR(t.pos().y, 0.45f + 0.35f + 0.2f - 9.81f / 4 / 60, 0.01f);
  const WheelPose p = t.w.wheel_pose(t.truck.car, 0);
  EXPECT_NEAR(p.position.y, 0.45f, 0.01f);  // the wheel's centre is one radius over the road
  EXPECT_NEAR(p.position.x, -0.95f, 0.01f);
  // A lowered centre of mass leaves the truck and its wheels where they are.
  const glm::vec3 before = t.pos();
  t.w.set_center_of_mass(t.truck.chassis, {0, -0.3f, 0});
  EXPECT_NEAR(glm::length(t.pos() - before), 0.0f, 1e-4f);
  for (int i = 0; i < 25; ++i) t.step(0, 1500);
  EXPECT_NEAR(glm::length(t.pos() - before), 0.0f, 0.01f);
  EXPECT_NEAR(glm::length(t.w.wheel_pose(t.truck.car, 0).position - p.position), 0.0f, 0.01f);
  t.w.set_position(t.truck.chassis, {0, 5, 0});
  t.step(0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.w.is_grounded(t.truck.car, i)) << i;
}

TEST(Vehicle, MotorTorqueDrivesAlongForwardAxis) {
  for (float torque : {1000.0f, -1000.0f}) {
    Track t;
    for (int i = 0; i < 100; ++i) t.step(torque);
    const float dir = torque > 0 ? 1.0f : -1.0f;
    EXPECT_GT(t.vel().z * dir, 2.0f) << torque;
    EXPECT_GT(t.pos().z * dir, 2.0f) << torque;
    EXPECT_NEAR(t.pos().x, 0.0f, 0.05f) << torque;
    EXPECT_FLOAT_EQ(t.w.motor_torque(t.truck.car, 2), torque);
  }
}

// The game's idle pedal: a token motor torque with a full brake. Bullet alone ignores a
// brake while any engine force is set; without the brake the truck rolls on.
TEST(Vehicle, IdleBrakeStopsARollingTruck) {
  struct Case {
    float brake;
    bool stops;
  };
  for (Case c : {Case{1500, true}, Case{0, false}}) {
    Track t;
    t.roll(10);
    for (int i = 0; i < 250; ++i) {
      for (int k = 0; k < 4; ++k) {
        t.w.set_motor_torque(t.truck.car, k, 0.0001f);
        t.w.set_brake_torque(t.truck.car, k, c.brake);
      }
      t.w.step(kVehicleStep);
    }
    if (c.stops)
      EXPECT_LT(glm::length(t.vel()), 0.05f);
    else
      EXPECT_GT(t.vel().z, 9.0f);
  }
}

TEST(Vehicle, PositiveSteerTurnsRight) {
  for (float steer : {20.0f, -20.0f}) {
    Track t;
    t.roll(8);
    for (int i = 0; i < 100; ++i) t.step(300, 0, steer);
    const glm::vec3 heading = t.w.rotation(t.truck.chassis) * glm::vec3(0, 0, 1);
    const float side = steer > 0 ? 1.0f : -1.0f;
    EXPECT_GT(t.pos().x * side, 3.0f) << steer;
    EXPECT_GT(heading.x * side, 0.3f) << steer;
    // The drawn front wheel turns the same way.
    const glm::vec3 axle = t.w.wheel_pose(t.truck.car, 0).rotation * glm::vec3(1, 0, 0);
    const glm::vec3 right = t.w.rotation(t.truck.chassis) * glm::vec3(1, 0, 0);
    EXPECT_GT(glm::cross(right, axle).y * side, 0.2f) << steer;
  }
}

TEST(Vehicle, ParkedTruckSleepsAndWakesOnThrottle) {
  Track t(8);
  // The game's controller clears and resets the brake every step, and eases the steering
  // back to centre by a share per step; neither must keep the truck awake.
  float steer = 30;
  for (int i = 0; i < 200; ++i) {
    for (int k = 0; k < 4; ++k) t.w.set_brake_torque(t.truck.car, k, 0);
    steer *= 0.8f;
    t.step(0.0001f, 1500, steer);
  }
  EXPECT_TRUE(t.w.is_sleeping(t.truck.chassis));
  const float z = t.pos().z;
  for (int i = 0; i < 50; ++i) t.step(1500);
  EXPECT_FALSE(t.w.is_sleeping(t.truck.chassis));
  EXPECT_GT(t.pos().z, z + 0.5f);
}

TEST(Vehicle, DrivesOverATriggerLyingOnTheRoad) {
  Track t;
  BodySettings pad;
  pad.shape.half_extents = {3, 0.35f, 3};  // reaches into the chassis, under the wheel mounts
  pad.position = {0, 0.35f, 20};
  pad.is_trigger = true;
  pad.tag = "boost";
  BodyId trigger = t.w.create_body(pad);
  const float rest = t.pos().y;
  t.roll(8);
  bool began = false;
  for (int i = 0; i < 150; ++i) {
    t.step(500);
    EXPECT_NEAR(t.pos().y, rest, 0.05f) << "step " << i << " z " << t.pos().z;
    for (const ContactBegin& c : t.w.contact_begins()) began |= (c.a == trigger || c.b == trigger);
  }
  EXPECT_GT(t.pos().z, 30.0f);
  EXPECT_TRUE(began);
}

TEST(Vehicle, GentleAccelerationKeepsTheLoad) {
  Track t;
  t.load();
  EXPECT_EQ(t.lost(400, [&](int) { t.step(600); }), 0);
  EXPECT_GT(t.vel().z, 8.0f);
  EXPECT_EQ(rig::crates_on_bed(t.w, t.truck), 12);
}

TEST(Vehicle, HardSwerveThrowsTheLoad) {
  Track t;
  t.load();
  t.roll(14);
  EXPECT_GT(t.lost(200, [&](int i) { t.step(0, 0, i < 30 ? 30.0f : -30.0f); }), 3);
}

// Full speed over a speed hump throws crates off a full bed; the same hump taken slowly
// costs none.
TEST(Vehicle, BumpAtFullSpeedThrowsCrates) {
  struct Case {
    float speed;
    bool loses;
  };
  for (Case c : {Case{3, false}, Case{14, true}}) {
    Track t(40);
    rig::make_bump(t.w, 20, 0.2f);
    t.roll(c.speed);
    while (t.pos().z < 20 + 3 * c.speed) t.step(t.vel().z < c.speed ? 2000.0f : 0.0f);
    for (int i = 0; i < 150; ++i) t.step(0, 300);  // stop and let thrown crates land
    const int lost = 40 - rig::crates_on_bed(t.w, t.truck);
    if (c.loses)
      EXPECT_GE(lost, 4) << c.speed;
    else
      EXPECT_EQ(lost, 0) << c.speed;
  }
}

TEST(Vehicle, BadIdsAndWheelsAreHarmless) {
  Track t;
  t.w.set_motor_torque(t.truck.car, 9, 100);
  EXPECT_EQ(t.w.motor_torque(t.truck.car, 9), 0.0f);
  EXPECT_FALSE(t.w.is_grounded(t.truck.car, -1));
  EXPECT_FALSE(t.w.create_vehicle(t.road, rig::truck_wheels()));  // static: cannot drive
  EXPECT_TRUE(t.w.remove_body(t.truck.chassis));
  EXPECT_FALSE(t.w.is_valid(t.truck.car));  // went with its chassis
  EXPECT_EQ(t.w.wheel_count(t.truck.car), 0);
  t.step(100);
}

}  // namespace
}  // namespace eng
