#pragma once
// Physics on scene objects: rigid bodies, box and mesh colliders, raycast wheels.
// The physics service (physics_service.h) turns them into bodies of its world:
//   - a RigidBody's body takes the solid colliders on its object and on child objects
//     without a RigidBody of their own, and the Wheels below it become its raycast wheels;
//   - a collider with no RigidBody above it is a static body of its own;
//   - a trigger collider below a RigidBody is a body of its own that follows its object.
// Sizes are taken with the objects' scale when the body is made.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/fwd.h"

namespace eng {

class PhysicsService;

// How add_force and add_torque take their vector.
enum class ForceMode {
  force,           // newtons (newton-metres), over the next step
  acceleration,    // metres per second squared whatever the mass, over the next step
  impulse,         // newton-seconds, at once
  velocity_change  // metres (radians) per second, at once, whatever the mass
};

class RigidBody : public Component {
 public:
  float mass = 1.0f;           // kilograms
  float drag = 0.0f;           // share of linear speed lost per second, 0..1
  float angular_drag = 0.05f;  // share of angular speed lost per second, 0..1
  bool is_kinematic = false;   // moved by its object, not by forces
  bool use_gravity = true;

  // The body is made on first use (or at the next physics step); without a physics
  // service every getter returns zeros and every setter does nothing.
  glm::vec3 velocity() const;
  void set_velocity(glm::vec3 v);
  glm::vec3 angular_velocity() const;  // radians per second, world axes
  void set_angular_velocity(glm::vec3 w);
  // In the object's own frame.
  glm::vec3 center_of_mass() const;
  void set_center_of_mass(glm::vec3 local);
  void set_drag(float d);
  void set_kinematic(bool on);
  void set_use_gravity(bool on);
  void add_force(glm::vec3 f, ForceMode mode = ForceMode::force);
  void add_torque(glm::vec3 t, ForceMode mode = ForceMode::force);
  // Moves object and body together at once, keeping the velocity.
  void move_to(glm::vec3 position, glm::quat rotation);
  bool is_sleeping() const;
  void wake();
  // The body in the service's world (null when there is none).
  BodyId body() const;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  static void describe(TypeBuilder<RigidBody>& t);

 private:
  friend class PhysicsService;
  int link_ = 0;       // the service's record of the body, 0 = none
  int queued_ = -1;    // place in the service's waiting list
  bool gone_ = false;  // destroyed: never to be built again
  bool com_set_ = false;
  glm::vec3 com_{0.0f};
};

// What the colliders share. The collider's tag is its object's tag.
class Collider : public Component {
 public:
  bool is_trigger = false;
  float friction = 0.7f;
  float bounciness = 0.0f;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  // The shape in the collider object's frame with its scale; false (logged) when unusable.
  virtual bool shape(const glm::vec3& scale, ShapeSettings& out) const = 0;

 protected:
  template <class C>
  static void describe_common(TypeBuilder<C>& t) {
    t.field("is_trigger", static_cast<bool C::*>(&Collider::is_trigger))
        .field("friction", static_cast<float C::*>(&Collider::friction))
        .field("bounciness", static_cast<float C::*>(&Collider::bounciness));
  }

 private:
  friend class PhysicsService;
  int link_ = 0;     // a body of its own
  int part_of_ = 0;  // or a part of a rigid body's shape
  int queued_ = -1;
  bool gone_ = false;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};
  glm::vec3 center{0.0f};
  bool shape(const glm::vec3& scale, ShapeSettings& out) const override;
  // The box with its object's scale, centred in the object's frame.
  BoxPart part(const glm::vec3& scale) const;
  static void describe(TypeBuilder<BoxCollider>& t);
};

// One box of a mesh collider, in the object's frame.
struct ColliderBox {
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  glm::vec3 rotation{0.0f};  // degrees
};
template <>
struct Codec<ColliderBox> {
  static std::string read(const Json& j, ColliderBox& v, LoadContext& ctx);
  static Json write(const ColliderBox& v);
};

// Exact triangles for roads and terrain: a strip along `points` (or along the RoadStrip
// of the same object when `points` is empty), boxes, and raw triangles, in one mesh.
// On a body with mass it collides as the hull of those triangles.
class MeshCollider : public Collider {
 public:
  std::vector<glm::vec3> points;
  float width = 8.0f;
  std::vector<ColliderBox> boxes;
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;  // three vertex indices each
  bool shape(const glm::vec3& scale, ShapeSettings& out) const override;
  static void describe(TypeBuilder<MeshCollider>& t);
};

// A raycast wheel of the nearest RigidBody above it. The object stands where the wheel's
// centre is with the suspension at rest; `visual` is turned and placed as the wheel rolls.
class Wheel : public Component {
 public:
  float radius = 0.45f;
  float suspension_distance = 0.35f;  // rest length of the suspension
  float max_travel = 0.2f;            // compression where the bump stop takes over
  bool steers = false;
  bool drives = false;
  // Vehicle-wide tuning: the first wheel of a body decides for all of them.
  float suspension_stiffness = 60.0f;
  float compression_damping = 6.0f;
  float relaxation_damping = 9.0f;
  float max_suspension_force = 60000.0f;
  float tyre_friction = 1.2f;
  float roll_influence = 0.3f;
  float bump_stop = 0.1f;
  ObjRef visual;

  float motor_torque() const { return motor_; }
  void set_motor_torque(float newton_metres);
  float brake_torque() const { return brake_; }
  void set_brake_torque(float newton_metres);
  float steer_angle() const { return steer_; }  // degrees, positive turns right
  void set_steer_angle(float degrees);
  // Whether the wheel's ray found ground in the last step.
  bool is_grounded() const;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  static void describe(TypeBuilder<Wheel>& t);

 private:
  friend class PhysicsService;
  void push() const;
  int link_ = 0;
  int index_ = -1;
  int queued_ = -1;
  bool gone_ = false;
  float motor_ = 0.0f, brake_ = 0.0f, steer_ = 0.0f;
};

}  // namespace eng
