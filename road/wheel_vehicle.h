#pragma once
// The truck's controller: four driving buttons become motor torque, brake torque and
// steering on the wheels; boost, drift, downforce and jump act on the truck's body.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/physics/physics_components.h"
#include "engine/render/scene_views.h"
#include "engine/scene/fwd.h"
#include "engine/time/sequence.h"

namespace hv {

class WheelVehicle : public eng::Component {
 public:
  // The driving inputs and flags, one set for the process.
  static float gaz;          // gas pedal held: 0 or 1
  static float brake;        // brake pedal held: 0 or 1
  static float steer;        // -1 left, 0 none, 1 right
  static bool bust_on;       // a boost pad was hit; the boost is still to start
  static bool change_stats;  // take speed and power from the truck table again

  // Settings.
  bool isPlayer = true;
  std::string throttleInput = "Throttle";
  std::string jumpInput = "Jump";
  std::string driftInput = "Drift";
  std::vector<eng::Ref<eng::Wheel>> driveWheel;
  std::vector<eng::Ref<eng::Wheel>> turnWheel;
  float power = 0.0f;
  float max_speed = 0.0f;  // km/h
  float diffGearing = 4.0f;
  float brakeForce = 1500.0f;
  float steerAngle = 30.0f;
  float steerSpeed = 0.2f;
  float jumpVel = 1.3f;
  float driftIntensity = 1.0f;
  eng::ObjRef centerOfMass;
  float downforce = 1.0f;
  bool allowDrift = true;
  std::vector<eng::Ref<eng::Particles>> gasParticles;
  bool allowBoost = true;
  float maxBoost = 10.0f;
  float boostRegen = 0.2f;
  float boostForce = 5000.0f;
  std::vector<eng::Ref<eng::Particles>> boostParticles;
  float reverse_speed = 12.0f;  // km/h: the brake backs the truck up no faster than this

  // Running state.
  bool boost_b = false;
  float boost = 0.0f;
  float throttle = 0.0f;
  float steering = 0.0f;  // target steer angle, degrees
  float speed = 0.0f;     // signed forward speed, km/h
  bool handbrake = false;
  bool drift = false;
  bool jumping = false;
  bool isGrounded = false;
  bool parked = false;  // the run is over: every wheel holds, whatever the pedals say
  long long lastGroundCheck = -1;
  glm::vec3 spawnPosition{0.0f};
  glm::quat spawnRotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<eng::Ref<eng::Wheel>> wheels;

  void BoostFunc();
  eng::Sequence Timer();
  // Puts the truck back where it started, with the crates still on its bed.
  void ResetPos();
  // Whether a point lies on the bed: above the chassis and within its outline.
  bool rides_on_bed(const glm::vec3& world_point) const;
  void toogleHandbrake(bool h) { handbrake = h; }
  float GetInput(const std::string& input) const;

  // Properties for the other vehicle components; the commented ones clamp their writes.
  bool IsPlayer() const { return isPlayer; }
  void IsPlayer(bool v) { isPlayer = v; }
  const std::vector<eng::Ref<eng::Wheel>>& DriveWheel() const { return driveWheel; }
  const std::vector<eng::Ref<eng::Wheel>>& TurnWheel() const { return turnWheel; }
  bool IsGrounded();
  float Speed() const { return speed; }
  bool Handbrake() const { return handbrake; }
  void Handbrake(bool v) { handbrake = v; }
  bool Drift() const { return drift; }
  void Drift(bool v) { drift = v; }
  float DiffGearing() const { return diffGearing; }
  void DiffGearing(float v) { diffGearing = v; }
  float BrakeForce() const { return brakeForce; }
  void BrakeForce(float v) { brakeForce = v; }
  float MaxBoost() const { return maxBoost; }
  void MaxBoost(float v) { maxBoost = v; }
  float BoostForce() const { return boostForce; }
  void BoostForce(float v) { boostForce = v; }
  float SteerAngle() const { return steerAngle; }
  void SteerAngle(float v);  // 0..50
  float SteerSpeed() const { return steerSpeed; }
  void SteerSpeed(float v);  // 0.001..1
  float JumpVel() const { return jumpVel; }
  void JumpVel(float v);  // 1..1.5
  float DriftIntensity() const { return driftIntensity; }
  void DriftIntensity(float v);  // 0..2
  float Downforce() const { return downforce; }
  void Downforce(float v);  // 0..5
  float Steering() const { return steering; }
  void Steering(float v);  // -1..1
  float Throttle() const { return throttle; }
  void Throttle(float v);  // -1..1
  float Boost() const { return boost; }
  void Boost(float v);  // 0..maxBoost
  float BoostRegen() const { return boostRegen; }
  void BoostRegen(float v);  // 0..1

  eng::RigidBody* body() const { return body_.get(); }

  void on_start() override;
  void on_frame() override;
  void on_fixed_step() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<WheelVehicle>& t);

 private:
  eng::Ref<eng::RigidBody> body_;
};

// The vehicle controller that moves an object: on it, above it or below it.
WheelVehicle* vehicle_of(eng::Object* o);
// The rigid body that moves an object: on it or on the nearest object above it.
eng::RigidBody* body_of(eng::Object* o);

}  // namespace hv
