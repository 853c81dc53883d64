#pragma once
// The scene's side of physics: owns the PhysicsWorld of the current scene, makes bodies
// for the physics components, steps the world once per fixed step, writes the poses of
// moving bodies back to their objects, pushes moved kinematic and static objects to
// their bodies, and hands contact begins to the components of both objects.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"

namespace eng {

class PhysicsService : public Service {
 public:
  // Joins the world's services. The world must outlive the service.
  explicit PhysicsService(World& w);
  ~PhysicsService() override;
  PhysicsService(const PhysicsService&) = delete;
  PhysicsService& operator=(const PhysicsService&) = delete;

  // The service of a world, or nullptr.
  static PhysicsService* of(const World& w);

  PhysicsWorld& bodies() { return *physics_; }
  const PhysicsWorld& bodies() const { return *physics_; }
  World& scene() const { return world_; }

  // The object whose components a body's contacts reach; none for a body not of ours.
  Object* object_of(BodyId body) const;
  // Makes the bodies that are waiting (normally done at the start of each step).
  void build_pending();
  // Steps run so far.
  long long steps() const { return steps_; }

  void physics_phase(World& w, float step) override;
  void scene_unloaded(World& w) override;

  // --- used by the components ---
  void enlist(RigidBody& rb);
  void delist(RigidBody& rb);
  void enlist(Collider& c);
  void delist(Collider& c);
  void enlist(Wheel& wheel);
  void delist(Wheel& wheel);
  // The body of a rigid body, made now if it is still waiting; null without one.
  BodyId body_now(RigidBody& rb);
  BodyId body_of(const RigidBody& rb) const;
  VehicleId vehicle_of(const Wheel& w) const;
  void kinematic_changed(RigidBody& rb);
  void teleport(RigidBody& rb, glm::vec3 position, glm::quat rotation);

 private:
  struct Link {
    BodyId body;
    VehicleId vehicle;
    ObjectId object;      // the object that shares the body's pose
    ObjectId tag_object;  // whose tag the other side of a contact reads
    RigidBody* rigid = nullptr;
    Collider* own = nullptr;  // a collider with a body of its own
    std::vector<Collider*> parts;
    std::vector<Wheel*> wheels;
    glm::vec3 pos{0.0f};  // world pose (followers) or local pose (moving bodies) last seen
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    int depth = 0;
    int parent = 0;       // the nearest moving body above, 0 = none
    bool moving = false;  // dynamic: the body moves the object
    bool written = false;
    bool used = false;
  };

  int new_link();
  void free_link(int index);
  Link* link(int index);
  const Link* link(int index) const;
  RigidBody* owner_of(const Object& o) const;
  void build_rigid(RigidBody& rb);
  void build_collider(Collider& c);
  void rebuild(RigidBody& rb);
  void drop_rigid(RigidBody& rb, bool release_parts);
  void drop_collider(Collider& c);
  void make_vehicle(Link& l, RigidBody& rb);
  void collect(Object& o, const RigidBody& rb, std::vector<Collider*>& parts,
               std::vector<Wheel*>& wheels) const;
  void refresh_order();
  void push_moved();
  void pull_moved();
  void deliver_contacts();
  // The waiting list: each component knows its place, so leaving it costs nothing.
  template <class T>
  void queue(T* c) {
    if (c->queued_ >= 0) return;
    c->queued_ = static_cast<int>(pending_.size());
    pending_.push_back(c);
  }
  template <class T>
  void unqueue(T* c) {
    if (c->queued_ < 0) return;
    if (static_cast<size_t>(c->queued_) < pending_.size() &&
        pending_[static_cast<size_t>(c->queued_)] == c)
      pending_[static_cast<size_t>(c->queued_)] = nullptr;
    c->queued_ = -1;
  }

  World& world_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::vector<Link> links_{1};  // slot 0 stays empty
  std::vector<int> free_;
  std::vector<int> order_;  // used links, parents before children
  bool order_dirty_ = true;
  std::vector<Component*> pending_;
  std::vector<ContactBegin> begins_;  // a copy: handlers may add or remove bodies
  long long steps_ = 0;
  int live_links_ = 0;
};

// The physics service of the current world, or nullptr.
PhysicsService* physics();

}  // namespace eng
