#pragma once
// The physics world: rigid bodies, triggers, contact-begin events, ray queries and
// raycast-wheel vehicles over Bullet. Self-contained: it knows nothing of scene
// objects; the component layer maps bodies back to its objects through user_id.
//
// Axes, as the scene uses them: +Y is up; a body or vehicle faces +Z (forward) and
// its right side is +X. A positive steer angle turns a vehicle to its right.
// Units: metres, kilograms, seconds, newtons, newton-metres; angles in degrees.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A body in the world. Index 0 means "no body"; a removed body's id never resolves
// again, even after its slot is reused.
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const BodyId&) const = default;
};

// A vehicle (a chassis body with raycast wheels); same rules as BodyId.
struct VehicleId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const VehicleId&) const = default;
};

// One box of a compound shape, placed in the body's frame.
struct BoxPart {
  glm::vec3 half_extents{0.5f};
  glm::vec3 offset{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

enum class ShapeKind { box, mesh, compound };

// The collision shape of a body. Keep boxes within a few hundred metres: Bullet's box
// tests lose precision on a box kilometres long (wheels drop through); a long road is a mesh.
struct ShapeSettings {
  ShapeKind kind = ShapeKind::box;
  glm::vec3 half_extents{0.5f};     // box
  std::vector<glm::vec3> vertices;  // mesh: exact triangles when static or kinematic,
  std::vector<uint32_t> indices;    //   their convex hull when the body has mass
  std::vector<BoxPart> parts;       // compound
};

// Everything a body is created with. Defaults give a static 1 m box at the origin.
struct BodySettings {
  ShapeSettings shape;
  float mass = 0.0f;  // 0 = static
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 center_of_mass{0.0f};  // in the body's frame
  float friction = 0.7f;
  float restitution = 0.0f;
  float linear_damping = 0.0f;    // share of linear speed lost per second, 0..1
  float angular_damping = 0.05f;  // share of angular speed lost per second, 0..1
  bool is_trigger = false;        // reports contacts, never pushes or is pushed
  bool kinematic = false;         // moved only by set_position / set_rotation
  bool gravity = true;
  std::string tag;
  uint64_t user_id = 0;  // opaque to physics; handed back in contacts and hits
};

// Two bodies began touching (or overlapping, for triggers) during the last step.
// The tags stay readable for the world's lifetime.
struct ContactBegin {
  BodyId a, b;
  std::string_view tag_a, tag_b;
  uint64_t user_a = 0, user_b = 0;
  bool trigger = false;  // at least one of the two has no collision response
};

// The closest hit of a ray.
struct RayHit {
  BodyId body;
  uint64_t user_id = 0;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

struct RayFilter {
  BodyId ignore;              // e.g. the body the ray starts in
  bool hit_triggers = false;  // bodies without collision response are skipped unless set
};

// One raycast wheel, in the chassis body's frame.
struct WheelSettings {
  glm::vec3 connection{0.0f};  // top of the suspension; the ray goes down from here
  float radius = 0.4f;
  float rest_length = 0.3f;  // suspension length with no load
  float max_travel = 0.2f;   // compression at which the bump stop takes over
  bool is_front = false;     // informational, as Bullet keeps it
  bool steers = false;       // informational for the controller: every wheel takes a steer angle
};

// A raycast vehicle. Stiffness and damping are per unit of chassis mass, as Bullet takes them.
struct VehicleSettings {
  std::vector<WheelSettings> wheels;
  float suspension_stiffness = 60.0f;
  float compression_damping = 6.0f;
  float relaxation_damping = 9.0f;
  float max_suspension_force = 60000.0f;  // newtons per wheel
  float tyre_friction = 1.2f;
  float roll_influence = 0.3f;  // 1 = side forces act at the contact, 0 = at the centre height
  // Past max_travel, the share of the speed at which the ground came up under a wheel
  // that is handed to the chassis as an upward kick, every substep: 0 = no bump stop.
  float bump_stop = 0.1f;
};

// Where a wheel is drawn.
struct WheelPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Advances one fixed step of dt seconds (0.02 in the game), as two 0.01 s substeps,
  // then computes the contact begins of that step. Forces added before it act for all of it.
  void step(float dt);
  // World gravity, applied to every body whose own gravity is on. Default (0, -9.81, 0).
  void set_gravity(glm::vec3 g);
  glm::vec3 gravity() const;

  // --- bodies ---
  // Creates a body; returns a null id (and logs why) when the settings are unusable.
  BodyId create_body(const BodySettings& settings);
  // Removes a body and the vehicles on it; false when the id was already invalid.
  bool remove_body(BodyId id);
  bool is_valid(BodyId id) const;
  size_t body_count() const;

  // Getters of an invalid id return zeros / defaults; setters of an invalid id do nothing.
  glm::vec3 position(BodyId id) const;  // the body's own origin, not its centre of mass
  glm::quat rotation(BodyId id) const;
  void set_position(BodyId id, glm::vec3 p);  // teleports; wakes the body or what it touches
  void set_rotation(BodyId id, glm::quat r);  // teleports; wakes the body or what it touches
  glm::vec3 velocity(BodyId id) const;        // of the centre of mass
  void set_velocity(BodyId id, glm::vec3 v);
  glm::vec3 angular_velocity(BodyId id) const;  // radians per second, world axes
  void set_angular_velocity(BodyId id, glm::vec3 w);
  float mass(BodyId id) const;  // as created, also while kinematic; 0 for static bodies
  glm::vec3 center_of_mass(BodyId id) const;  // in the body's frame
  // Moves the centre of mass; position() stays where the body is. Inertia keeps its value.
  void set_center_of_mass(BodyId id, glm::vec3 local);
  float linear_damping(BodyId id) const;
  void set_linear_damping(BodyId id, float d);

  // A force through the centre of mass for the next step only: add it again every step.
  void add_force(BodyId id, glm::vec3 f);
  // A force at a world point for the next step only.
  void add_force_at(BodyId id, glm::vec3 f, glm::vec3 world_point);
  // A torque for the next step only.
  void add_torque(BodyId id, glm::vec3 t);
  // An acceleration whatever the mass, for the next step only.
  void add_acceleration(BodyId id, glm::vec3 a);
  // Changes the velocity at once, whatever the mass.
  void add_velocity_change(BodyId id, glm::vec3 dv);
  // Changes the angular velocity at once, whatever the inertia.
  void add_angular_velocity_change(BodyId id, glm::vec3 dw);

  bool is_kinematic(BodyId id) const;
  // A kinematic body stops at once and is moved only by teleports; off gives it its mass back.
  void set_kinematic(BodyId id, bool on);
  bool gravity_enabled(BodyId id) const;
  void set_gravity_enabled(BodyId id, bool on);  // kept across set_kinematic
  // Off: the body still reports contacts but neither pushes nor is pushed (a trigger).
  bool collision_response(BodyId id) const;
  void set_collision_response(BodyId id, bool on);
  // Off: no contacts, no ray hits, no pushing at all.
  bool collision_enabled(BodyId id) const;
  void set_collision_enabled(BodyId id, bool on);
  bool is_sleeping(BodyId id) const;
  void wake(BodyId id);
  std::string_view tag(BodyId id) const;
  void set_tag(BodyId id, std::string_view tag);
  uint64_t user_id(BodyId id) const;

  // --- contacts ---
  // Pairs that began touching in the last step, without pairs whose bodies have been
  // removed since. Valid until the next step; check is_valid for removals made while
  // walking the list.
  const std::vector<ContactBegin>& contact_begins();
  // Whether two bodies touched during the last step.
  bool touching(BodyId a, BodyId b) const;

  // --- queries ---
  // The closest hit between two points, or none.
  std::optional<RayHit> raycast(glm::vec3 from, glm::vec3 to, const RayFilter& filter = {}) const;

  // --- vehicles ---
  // Raycast wheels on a dynamic chassis body; null id (and a log line) when unusable.
  VehicleId create_vehicle(BodyId chassis, const VehicleSettings& settings);
  bool remove_vehicle(VehicleId id);
  bool is_valid(VehicleId id) const;
  BodyId chassis(VehicleId id) const;
  int wheel_count(VehicleId id) const;
  // Wheel getters of a bad id or index return zeros; setters do nothing (bad index logs).
  // Wheel controls take effect at the next step; a changed value wakes the chassis then.
  // Drive torque at the wheel (negative drives backwards).
  void set_motor_torque(VehicleId id, int wheel, float newton_metres);
  float motor_torque(VehicleId id, int wheel) const;
  // Brake torque at the wheel, 0 or more; it wins over a smaller motor torque.
  void set_brake_torque(VehicleId id, int wheel, float newton_metres);
  float brake_torque(VehicleId id, int wheel) const;
  // Steer angle in degrees; positive turns to the right (towards +X when facing +Z).
  void set_steer_angle(VehicleId id, int wheel, float degrees);
  float steer_angle(VehicleId id, int wheel) const;
  // Whether the wheel's ray found ground in the last substep.
  bool is_grounded(VehicleId id, int wheel) const;
  // The wheel's place and turn (steer and roll) for drawing.
  WheelPose wheel_pose(VehicleId id, int wheel) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
