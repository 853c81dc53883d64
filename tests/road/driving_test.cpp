// The truck controller on the test track: pedals, torque, steering, boost, gravity.
#include <algorithm>
#include <cmath>

#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "engine/input/input_service.h"
#include "engine/physics/physics_components.h"
#include "road/booster.h"
#include "road/car_camera_follow.h"
#include "road/car_ui.h"
#include "road/custom_gravity.h"
#include "road/wheel_vehicle.h"
#include "tests/road/road_fixture.h"

namespace {

using hv::WheelVehicle;

TEST_F(RoadTest, TheTrackHoldsATruckReadyToDrive) {
  load();
  WheelVehicle* v = truck();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->wheels.size(), 4u);
  EXPECT_TRUE(v->IsGrounded());
  EXPECT_NEAR(v->speed, 0.0f, 0.5f);
  EXPECT_EQ(v->boost, v->maxBoost);
  // Only the carried material is on the bed, with its forty crates.
  EXPECT_NE(world.find("cargo_brick"), nullptr);
  EXPECT_EQ(world.find("cargo_coal"), nullptr);
  EXPECT_NE(world.find("brick_40"), nullptr);
  EXPECT_EQ(hv::CargoController::curr_res_count, 40);
  EXPECT_NE(world.find_with_tag("Player"), nullptr);
}

TEST_F(RoadTest, NoPedalStopsTheTruckByItself) {
  load();
  pedals(1, 0);
  run(3);
  ASSERT_GT(truck()->speed, 15.0f);
  pedals(0, 0);
  EXPECT_TRUE(run_until(8, [&] { return std::abs(truck()->speed) < 0.3f; }));
  for (const auto& w : truck()->wheels) {
    EXPECT_FLOAT_EQ(w->brake_torque(), truck()->brakeForce);
    EXPECT_FLOAT_EQ(w->motor_torque(), 0.0001f);
  }
  EXPECT_EQ(hv::CargoController::curr_res_count, 40);
}

TEST_F(RoadTest, BothPedalsRollFreely) {
  load();
  pedals(1, 0);
  run(3);
  pedals(1, 1);
  run(0.1f);
  const float before = truck()->speed;
  run(2);
  EXPECT_EQ(truck()->throttle, 0.0f);
  for (const auto& w : truck()->wheels) EXPECT_EQ(w->brake_torque(), 0.0f);
  EXPECT_FLOAT_EQ(truck()->body()->drag, 0.02f);
  EXPECT_GT(truck()->speed, 0.9f * before);
  EXPECT_LT(truck()->speed, before);
}

TEST_F(RoadTest, TheBrakeAloneBacksUpAtWalkingPace) {
  load();
  pedals(0, 1);
  run(1);
  WheelVehicle* v = truck();
  EXPECT_EQ(v->throttle, -1.0f);
  EXPECT_LT(v->speed, -2.0f);
  // Slower than the reverse speed: the full geared torque, in reverse.
  ASSERT_GT(v->speed, -v->reverse_speed + 2.0f);
  for (const auto& w : v->driveWheel)
    EXPECT_FLOAT_EQ(w->motor_torque(), -v->power * v->diffGearing / 2);
  // Held on, it backs up no faster than the reverse speed (it used to reach 121 km/h).
  float fastest = 0;
  run_until(12, [&] {
    fastest = std::max(fastest, -v->speed);
    return false;
  });
  EXPECT_LT(player()->world_position().z, -2.0f);
  EXPECT_LE(fastest, v->reverse_speed + 1.0f);
  EXPECT_GE(fastest, v->reverse_speed - 2.0f);
  for (const auto& w : v->driveWheel) EXPECT_GT(w->motor_torque(), -v->power * v->diffGearing / 2);
}

TEST_F(RoadTest, FullGasTorqueBelowAndAtTopSpeed) {
  load();
  WheelVehicle* v = truck();
  v->power = 1000;
  struct Case {
    float max_speed;
    bool standing;  // held still, so the speed is exactly 0
    float torque;
  };
  // Well past the rated speed the drive is gone: the rating is a top speed.
  for (Case c : {Case{1000, false, 2000}, Case{-1000, false, 0}, Case{0, true, 500}}) {
    v->max_speed = c.max_speed;
    v->body()->set_kinematic(c.standing);
    pedals(1, 0);
    v->on_fixed_step();
    if (c.standing) {
      EXPECT_EQ(v->speed, 0.0f);
    }
    for (const auto& w : v->driveWheel) EXPECT_FLOAT_EQ(w->motor_torque(), c.torque) << c.max_speed;
    for (const auto& w : v->turnWheel)
      EXPECT_FLOAT_EQ(w->motor_torque(), 0.0001f) << "front wheels do not drive";
    v->body()->set_kinematic(false);
  }
}

TEST_F(RoadTest, SteeringButtons) {
  load();
  hv::CarUI ui;
  ui.But_Right(true);
  EXPECT_EQ(WheelVehicle::steer, 1.0f);
  ui.But_Left(true);
  EXPECT_EQ(WheelVehicle::steer, -1.0f);
  ui.But_Left(false);
  EXPECT_EQ(WheelVehicle::steer, 0.0f);  // although right is still held
  ui.But_Right(true);
  ui.But_Gaz(true);
  run(3);
  WheelVehicle* v = truck();
  EXPECT_NEAR(v->steering, v->steerAngle, 1e-4f);
  for (const auto& w : v->turnWheel) EXPECT_NEAR(w->steer_angle(), v->steerAngle, 0.01f);
  EXPECT_GT(player()->world_position().x, 1.0f);  // a positive angle turns right
  const float right_heading = hv::heading_of(player()->forward());
  EXPECT_GT(right_heading, 10.0f);
  ui.But_Right(false);
  ui.But_Left(true);
  run(2);
  EXPECT_LT(hv::heading_of(player()->forward()), right_heading - 10.0f);
}

TEST_F(RoadTest, ASecondBoostWithinTwoSecondsDoesNotLengthenIt) {
  load();
  WheelVehicle::bust_on = true;
  run(1.0f / 60.0f);
  WheelVehicle* v = truck();
  ASSERT_TRUE(v->boost_b);
  EXPECT_FALSE(WheelVehicle::bust_on);
  run(1);
  WheelVehicle::bust_on = true;
  run(0.9f);
  EXPECT_TRUE(v->boost_b);
  run(0.2f);  // 2.1 s after the first
  EXPECT_FALSE(v->boost_b);
  // The store runs down while boosting but never stops it, and regenerates after.
  EXPECT_LT(v->boost, v->maxBoost);
}

TEST_F(RoadTest, TheBoostPadStartsABoostAndGoes) {
  load();
  ASSERT_NE(world.find("boost_pad"), nullptr);
  bool boosted = false;
  pedals(1, 0);
  EXPECT_TRUE(run_until(30, [&] {
    boosted |= truck()->boost_b;
    return player()->world_position().z > 70;
  }));
  EXPECT_TRUE(boosted);
  EXPECT_EQ(world.find("boost_pad"), nullptr);
  EXPECT_TRUE(truck()->boostParticles.front()->is_playing());
}

TEST_F(RoadTest, APadWithoutBoostStays) {
  load();
  eng::Object* pad = world.find("boost_pad");
  pad->get<hv::Booster>()->boost = false;
  pedals(1, 0);
  run_until(30, [&] { return player()->world_position().z > 70; });
  EXPECT_EQ(world.find("boost_pad"), pad);
  EXPECT_FALSE(WheelVehicle::bust_on);
}

TEST_F(RoadTest, CustomGravityPullsFiveTimesHarderWhateverTheMass) {
  load();
  for (float mass : {2.0f, 200.0f}) {
    eng::Object* o = world.create("weight");
    o->set_world_position({-30, 60, 0});
    o->add<eng::BoxCollider>();
    o->add<eng::RigidBody>()->mass = mass;
    o->add<hv::CustomGravity>();
    run(0.5f);
    const float v0 = o->get<eng::RigidBody>()->velocity().y;
    run(0.5f);
    EXPECT_NEAR((o->get<eng::RigidBody>()->velocity().y - v0) / 0.5f, -49.05f, 1.0f) << mass;
    world.destroy(o);
  }
}

TEST_F(RoadTest, GroundContactIsWorkedOutOncePerFrame) {
  load();
  WheelVehicle* v = truck();
  ASSERT_TRUE(v->IsGrounded());
  const long long frame = v->lastGroundCheck;
  v->body()->move_to({0, 20, 0}, glm::quat(1, 0, 0, 0));
  phys.physics_phase(world, 0.02f);  // a step within the same frame
  EXPECT_TRUE(v->IsGrounded());
  EXPECT_EQ(v->lastGroundCheck, frame);
  run(1.0f / 60.0f);
  EXPECT_FALSE(v->IsGrounded());
  // An inactive wheel counts as off the ground.
  run(5);
  ASSERT_TRUE(v->IsGrounded());
  v->wheels[0]->object().set_active(false);
  run(1.0f / 60.0f);
  EXPECT_FALSE(v->IsGrounded());
}

TEST_F(RoadTest, ClampedProperties) {
  load();
  WheelVehicle* v = truck();
  struct Case {
    void (WheelVehicle::*set)(float);
    float (WheelVehicle::*get)() const;
    float low, high;
  };
  const Case cases[] = {
      {&WheelVehicle::SteerAngle, &WheelVehicle::SteerAngle, 0, 50},
      {&WheelVehicle::SteerSpeed, &WheelVehicle::SteerSpeed, 0.001f, 1},
      {&WheelVehicle::JumpVel, &WheelVehicle::JumpVel, 1, 1.5f},
      {&WheelVehicle::DriftIntensity, &WheelVehicle::DriftIntensity, 0, 2},
      {&WheelVehicle::Downforce, &WheelVehicle::Downforce, 0, 5},
      {&WheelVehicle::Steering, &WheelVehicle::Steering, -1, 1},
      {&WheelVehicle::Throttle, &WheelVehicle::Throttle, -1, 1},
      {&WheelVehicle::Boost, &WheelVehicle::Boost, 0, 10},
      {&WheelVehicle::BoostRegen, &WheelVehicle::BoostRegen, 0, 1},
  };
  for (const Case& c : cases) {
    (v->*c.set)(-1000);
    EXPECT_FLOAT_EQ((v->*c.get)(), c.low);
    (v->*c.set)(1000);
    EXPECT_FLOAT_EQ((v->*c.get)(), c.high);
  }
  v->BrakeForce(-5);  // unchecked
  EXPECT_EQ(v->BrakeForce(), -5);
}

TEST_F(RoadTest, AZeroSteerAngleDriftsWithoutDividingByZero) {
  load();
  WheelVehicle* v = truck();
  v->SteerAngle(0);
  v->drift = true;
  v->isPlayer = false;  // keep the drift flag as set
  WheelVehicle::steer = 1;
  pedals(1, 0);
  run(1);
  const glm::vec3 p = player()->world_position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(RoadTest, NewStatsComeFromTheTruckTable) {
  hv::ensure_game_controller();
  load();
  WheelVehicle::change_stats = true;
  run(1.0f / 60.0f);
  EXPECT_FALSE(WheelVehicle::change_stats);
  EXPECT_EQ(truck()->power, 900.0f);  // "breed", the first truck
  EXPECT_EQ(truck()->max_speed, 60.0f);
  EXPECT_TRUE(eng::log_contains("New Stats"));
}

}  // namespace

namespace {

// Keys reach the game through an input service, as in the game.
class RoadKeysTest : public RoadTest {
 protected:
  RoadKeysTest() { world.add_service(&input); }
  ~RoadKeysTest() override { world.remove_service(&input); }
  eng::InputService input{nullptr};
};

TEST_F(RoadKeysTest, ArrowsAndWasdPressTheSameButtons) {
  load();
  input.state().inject_key_down("Up");
  run(1.0f / 60.0f);
  EXPECT_EQ(WheelVehicle::gaz, 1.0f);
  input.state().inject_key_up("Up");
  input.state().inject_key_down("S");
  run(1.0f / 60.0f);
  EXPECT_EQ(WheelVehicle::gaz, 0.0f);
  EXPECT_EQ(WheelVehicle::brake, 1.0f);
  input.state().inject_key_up("S");
  input.state().inject_key_down("D");
  run(1.0f / 60.0f);
  EXPECT_EQ(WheelVehicle::steer, 1.0f);
  input.state().inject_key_down("Left");
  run(1.0f / 60.0f);
  EXPECT_EQ(WheelVehicle::steer, -1.0f);
  input.state().inject_key_up("Left");
  run(1.0f / 60.0f);
  EXPECT_EQ(WheelVehicle::steer, 0.0f);  // as with the buttons: right is still held
  // A button pressed on screen is not undone by keys that do not change.
  WheelVehicle::gaz = 1;
  run(0.1f);
  EXPECT_EQ(WheelVehicle::gaz, 1.0f);
}

TEST_F(RoadKeysTest, JumpingInTheAirSkipsBoostDriftAndDownforce) {
  load();
  WheelVehicle* v = truck();
  v->allowBoost = false;  // the store only changes when the boost step runs
  v->boost_b = true;
  v->body()->move_to({0, 30, 0}, glm::quat(1, 0, 0, 0));
  run(2.0f / 60.0f);  // the wheels' rays find no ground up here
  v->boost = v->maxBoost;
  const float falling = v->body()->velocity().y;
  input.state().inject_key_down("Space");
  run(0.2f);
  ASSERT_TRUE(v->jumping);
  EXPECT_FALSE(v->IsGrounded());
  EXPECT_EQ(v->boost, v->maxBoost);
  EXPECT_NEAR(v->body()->velocity().y, falling - 9.81f * 0.2f, 0.15f);  // no jump in the air
  // On the ground the jump goes up and the boost runs.
  run_until(6, [&] { return v->IsGrounded(); });
  run(2.0f / 60.0f);
  EXPECT_LT(v->boost, v->maxBoost);
}

}  // namespace
