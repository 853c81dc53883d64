#pragma once
// Private to engine/physics: the records behind the ids, shared by the .cpp files.
#include <btBulletDynamicsCommon.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics_world.h"

namespace eng {

inline btVector3 to_bt(glm::vec3 v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 to_glm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion to_bt(glm::quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::quat to_glm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

// Broadphase groups: which kinds of bodies may ever meet.
namespace group {
constexpr int dynamic = 1;
constexpr int fixed = 2;            // static, solid
constexpr int kinematic = 4;        // kinematic, solid
constexpr int moving_trigger = 16;  // kinematic without response (follows a moving object)
constexpr int fixed_trigger = 32;   // static without response
}  // namespace group

struct BodyRecord {
  BodyId id;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> base_shape;          // the shape as given
  std::vector<std::unique_ptr<btCollisionShape>> parts;  // children of a compound
  std::unique_ptr<btCompoundShape> shifted;              // base shape moved off the centre of mass
  std::unique_ptr<btTriangleIndexVertexArray> mesh_view;
  std::vector<btVector3> mesh_vertices;  // owned by us, referenced by mesh_view
  std::vector<int> mesh_indices;
  btVector3 local_inertia{0, 0, 0};
  btVector3 com{0, 0, 0};
  float mass = 0.0f;
  bool kinematic = false;
  bool gravity = true;
  bool response = true;
  bool collision = true;
  const std::string* tag = nullptr;  // interned, lives as long as the world
  uint64_t user_id = 0;
};

class VehicleRecord;  // physics_vehicle.cpp

// Exposes Bullet's substep clock so every step runs exactly its substeps.
class SteppedWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void reset_clock() { m_localTime = 0; }
};

struct PairKey {
  uint64_t a, b;  // packed ids, a < b
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool operator==(const PairKey& o) const = default;
};

inline uint64_t pack(BodyId id) {
  return (uint64_t(id.generation) << 32) | id.index;
}
inline BodyId unpack(uint64_t k) {
  return {uint32_t(k & 0xffffffffu), uint32_t(k >> 32)};
}

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
  btVector3 gravity{0, -9.81f, 0};

  std::vector<std::unique_ptr<BodyRecord>> bodies{1};  // slot 0 stays empty
  std::vector<uint32_t> body_generation{0};
  std::vector<uint32_t> free_bodies;
  size_t live_bodies = 0;

  std::vector<std::unique_ptr<VehicleRecord>> vehicles{1};
  std::vector<uint32_t> vehicle_generation{0};
  std::vector<uint32_t> free_vehicles;

  std::deque<std::string> tags;  // deque: interned strings never move
  std::unordered_map<std::string, const std::string*> tag_index;

  std::vector<PairKey> touching, touching_before;  // sorted
  std::vector<ContactBegin> begins;

  BodyRecord* get(BodyId id) const;
  VehicleRecord* get(VehicleId id) const;
  const std::string* intern(std::string_view tag);
  void add_to_world(BodyRecord& r);
  void remove_from_world(BodyRecord& r);
  void wake_neighbours(const btCollisionObject* obj);
  btTransform body_transform(const BodyRecord& r, glm::vec3 pos, glm::quat rot) const;
  void rebuild_shape(BodyRecord& r);
  void collect_contacts();
  void vehicles_before_step();
  void destroy_vehicle(uint32_t index);
};

}  // namespace eng
