/*
 * Runs rigid bodies on Bullet behind handles made of a slot index and a generation, so a handle
 * kept after its body is gone finds nothing. Callers see the pose of a body's own origin while
 * Bullet keeps the centre of mass, and body_transform and position convert between the two. A step
 * hands over the vehicle controls, simulates in equal substeps that gather touching pairs through
 * a callback, then compares the sorted pairs with those of the previous step to find new contacts.
 * Changes to the shape, the kinematic state or the collision filter take the body out of the
 * Bullet world and add it again.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_vehicle.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

// The substep length aimed at, in seconds; step() rounds to a whole number of equal substeps, so
// the real length varies a little.
constexpr float kSubstep = 0.01f;
// Caps the work of a long step. Past the cap the substeps grow longer instead of time being
// dropped: a dt of 0.2 runs as 8 substeps of 0.025.
constexpr int kMaxSubsteps = 8;
constexpr int kSolverIterations = 10;
// A manifold point this close or closer counts as touching; farther ones are only
// Bullet's look-ahead for pairs about to meet.
constexpr float kTouchDistance = 0.005f;
constexpr float kHullMargin = 0.01f;

// NaN fails every comparison, so a size with a NaN component is refused along with zero and
// negative ones.
bool positive(glm::vec3 v) {
  return v.x > 0 && v.y > 0 && v.z > 0;
}
bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool is_zero(glm::vec3 v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}

// Collects the touching pairs after every substep, so a touch that is over before
// the step ends still begins.
void after_substep(btDynamicsWorld* world, btScalar) {
  // The user info is the Impl pointer that the constructor passes to setInternalTickCallback.
  static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo())->collect_contacts();
}

// Finds the nearest hit while skipping one chosen body and, unless triggers are wanted, bodies
// without contact response.
class ClosestRay : public btCollisionWorld::ClosestRayResultCallback {
 public:
  ClosestRay(const btVector3& from, const btVector3& to, const btCollisionObject* ignore,
             bool triggers)
      : ClosestRayResultCallback(from, to), ignore_(ignore), triggers_(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // The base class compares filter bits first, so a body added with group 0 (collision switched
    // off) is already rejected here.
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == ignore_) return false;
    return triggers_ || obj->hasContactResponse();
  }

 private:
  const btCollisionObject* ignore_;
  bool triggers_;
};

}  // namespace

PhysicsWorld::Impl::Impl() {
  world.setGravity(gravity);
  btContactSolverInfo& info = world.getSolverInfo();
  info.m_numIterations = kSolverIterations;
  // Without cached friction directions stacked boxes creep on a bed under steady acceleration.
  info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
  // Registered without the pre-tick flag, so Bullet calls it after each substep, when the contact
  // distances are up to date.
  world.setInternalTickCallback(after_substep, this);
}

PhysicsWorld::Impl::~Impl() {
  // Vehicles go before the bodies because their cars hold raw pointers to the chassis bodies.
  // Counting starts at 1 since index 0 stands for the null handle.
  for (uint32_t i = 1; i < vehicles.size(); ++i)
    if (vehicles[i]) destroy_vehicle(i);
  for (auto& r : bodies)
    if (r) world.removeRigidBody(r->body.get());
}

// Null for the empty handle, an index out of range, a freed slot or a reused one. If slot 5 held
// generation 1 and was refilled as generation 2, the handle {5, 1} no longer matches.
BodyRecord* PhysicsWorld::Impl::get(BodyId id) const {
  if (id.index == 0 || id.index >= bodies.size()) return nullptr;
  BodyRecord* r = bodies[id.index].get();
  return r && r->id.generation == id.generation ? r : nullptr;
}

// Stores each distinct tag once and returns a pointer to it. Body records keep that pointer, so
// stored strings must not move in memory when more tags are added.
const std::string* PhysicsWorld::Impl::intern(std::string_view tag) {
  auto it = tag_index.find(std::string(tag));
  if (it != tag_index.end()) return it->second;
  const std::string* s = &tags.emplace_back(tag);
  tag_index.emplace(*s, s);
  return s;
}

// Picks the broadphase group and mask from the record's flags, so the flags must be set before the
// call. Bullet tests a pair when each side's group is in the other's mask: a solid fixed body and
// a solid kinematic one leave each other out, while a moving trigger and a fixed body name each
// other and do pair.
void PhysicsWorld::Impl::add_to_world(BodyRecord& r) {
  btRigidBody* b = r.body.get();
  int grp = 0, mask = 0;
  if (!r.collision) {
    // With no bits set the body meets nothing, yet it stays in the world, so a dynamic one still
    // moves and falls.
    grp = mask = 0;
  } else if (r.mass > 0 && !r.kinematic) {
    grp = group::dynamic;
    mask = btBroadphaseProxy::AllFilter;
  } else if (!r.kinematic) {
    grp = r.response ? group::fixed : group::fixed_trigger;
    mask = r.response ? group::dynamic | group::moving_trigger : group::dynamic;
  } else {
    grp = r.response ? group::kinematic : group::moving_trigger;
    mask = r.response ? group::dynamic | group::moving_trigger
                      : group::dynamic | group::fixed | group::kinematic;
  }
  world.addRigidBody(b, grp, mask);
  // addRigidBody hands out world gravity; our own switch decides.
  if (r.gravity) {
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(gravity);
  } else {
    // The flag keeps a later setGravity on the Bullet world from giving this body its pull back.
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
}

// Bullet does not wake what rested on a body that leaves (or changes): a box stacked
// on a removed one would hang in the air, asleep.
void PhysicsWorld::Impl::wake_neighbours(const btCollisionObject* obj) {
  // Neighbours are found through the contact manifolds, so this must run while the body is still
  // in the world.
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* other = m->getBody0() == obj   ? m->getBody1()
                                     : m->getBody1() == obj ? m->getBody0()
                                                            : nullptr;
    if (other && !other->isStaticOrKinematicObject())
      const_cast<btCollisionObject*>(other)->activate(true);
  }
}

void PhysicsWorld::Impl::remove_from_world(BodyRecord& r) {
  // Must come first: removing the body also drops its manifolds, and with them the record of what
  // rested on it.
  wake_neighbours(r.body.get());
  world.removeRigidBody(r.body.get());
}

btTransform PhysicsWorld::Impl::body_transform(const BodyRecord& r, glm::vec3 pos,
                                               glm::quat rot) const {
  // Turns an origin pose into Bullet's centre-of-mass pose by adding the rotated offset. With pos
  // (0, 1, 0) and com (0, 0.5, 0), no rotation gives (0, 1.5, 0), and a quarter turn about Z gives
  // (-0.5, 1, 0).
  btTransform t(to_bt(glm::normalize(rot)), to_bt(pos));
  t.setOrigin(t * r.com);
  return t;
}

// Puts the shape off the centre of mass (or back on it) and hands it to the body.
void PhysicsWorld::Impl::rebuild_shape(BodyRecord& r) {
  // This frees the old wrapper while the body may still point at it, so the body must be out of
  // the world until setCollisionShape below has run.
  r.shifted.reset();
  if (!r.com.isZero()) {
    r.shifted = std::make_unique<btCompoundShape>(false, 1);
    // Moving the child by minus com cancels the shift that body_transform adds, so the geometry
    // keeps its place relative to the body's origin.
    btTransform off(btQuaternion::getIdentity(), -r.com);
    r.shifted->addChildShape(off, r.base_shape.get());
  }
  r.body->setCollisionShape(r.shifted ? static_cast<btCollisionShape*>(r.shifted.get())
                                      : r.base_shape.get());
}

// Appends to the list without looking for duplicates; a pair that touches through several substeps
// is added several times and step() reduces it to one.
void PhysicsWorld::Impl::collect_contacts() {
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    bool near = false;
    // One close point is enough. Penetrating points have a negative distance and so pass the test
    // as well.
    for (int j = 0; j < points && !near; ++j)
      near = m->getContactPoint(j).getDistance() <= kTouchDistance;
    if (!near) continue;
    auto* ra = static_cast<BodyRecord*>(m->getBody0()->getUserPointer());
    auto* rb = static_cast<BodyRecord*>(m->getBody1()->getUserPointer());
    if (!ra || !rb) continue;
    uint64_t ka = pack(ra->id), kb = pack(rb->id);
    // The smaller key goes first, so a pair has the same key whichever way round Bullet lists its
    // bodies.
    if (kb < ka) std::swap(ka, kb);
    touching.push_back({ka, kb});
  }
}

// --- world ---

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, because unique_ptr needs that to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(float dt) {
  // Written as a negation so that NaN is refused as well as zero and negative values. A refused
  // step leaves the touching pairs and the begins of the last one in place.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  Impl& w = *impl_;
  // The last step's list, already sorted, becomes the one to compare against, and the older buffer
  // is reused for the new pairs.
  std::swap(w.touching, w.touching_before);
  w.touching.clear();
  w.begins.clear();
  w.vehicles_before_step();
  // A dt of 1/60 is 1.67 target lengths, which rounds to 2 substeps of 0.00833; a dt of 0.02 gives
  // 2 of 0.01. The lower bound of 1 makes a tiny dt still simulate.
  const int n = std::clamp(static_cast<int>(std::lround(dt / kSubstep)), 1, kMaxSubsteps);
  const float sub = dt / static_cast<float>(n);
  // A quarter substep of slack so rounding never drops a substep; the clock is reset next time.
  w.world.reset_clock();
  // For n = 2 this passes 2.25 substeps' worth of time, of which Bullet runs 2 whole ones. Passing
  // exactly 2 could round to just below and run one.
  w.world.stepSimulation(sub * (static_cast<float>(n) + 0.25f), n, sub);

  // The order serves three readers: unique just below, the merge after it, and the binary search
  // in touching().
  std::sort(w.touching.begin(), w.touching.end());
  w.touching.erase(std::unique(w.touching.begin(), w.touching.end()), w.touching.end());
  // Begins: pairs touching now that did not touch at the end of the step before.
  auto before = w.touching_before.begin();
  // Both lists are sorted, so one forward walk compares them. With A and C before and A, B and C
  // now, only B begins. The older list holds pairs from any substep of the previous step, so a
  // pair that parted within that step and meets again in this one gives no new begin.
  for (const PairKey& k : w.touching) {
    while (before != w.touching_before.end() && *before < k) ++before;
    if (before != w.touching_before.end() && *before == k) continue;
    const BodyRecord* a = w.get(unpack(k.a));
    const BodyRecord* b = w.get(unpack(k.b));
    if (!a || !b) continue;
    // The last value is true when either body lacks contact response, that is, when the contact
    // involves a trigger.
    w.begins.push_back(
        {a->id, b->id, *a->tag, *b->tag, a->user_id, b->user_id, !a->response || !b->response});
  }
}

void PhysicsWorld::set_gravity(glm::vec3 g) {
  Impl& w = *impl_;
  w.gravity = to_bt(g);
  w.world.setGravity(w.gravity);
  // Bullet only updates awake bodies; sleeping ones must wake up under the new pull too.
  for (auto& r : w.bodies)
    if (r && r->gravity) {
      r->body->setGravity(w.gravity);
      if (r->mass > 0 && !r->kinematic) r->body->activate(true);
    }
}

glm::vec3 PhysicsWorld::gravity() const {
  return to_glm(impl_->gravity);
}

// --- bodies ---

BodyId PhysicsWorld::create_body(const BodySettings& s) {
  // Validates the settings, builds the shape into a new record, then the Bullet body, and finally
  // claims a slot and joins the world. Each failure returns an empty id before the slot is taken,
  // so the half-built record simply goes out of scope. A mass of 0 means a static body unless the
  // kinematic flag is set.
  Impl& w = *impl_;
  if (!(s.mass >= 0) || !std::isfinite(s.mass) || !finite(s.position) ||
      !finite(s.center_of_mass)) {
    log_problem("physics: body \"" + s.tag + "\" has a bad mass or position");
    return {};
  }
  auto r = std::make_unique<BodyRecord>();
  const ShapeSettings& sh = s.shape;
  switch (sh.kind) {
    case ShapeKind::box:
      if (!positive(sh.half_extents)) {
        log_problem("physics: box of body \"" + s.tag + "\" needs positive half extents");
        return {};
      }
      r->base_shape = std::make_unique<btBoxShape>(to_bt(sh.half_extents));
      break;
    case ShapeKind::compound: {
      if (sh.parts.empty()) {
        log_problem("physics: compound of body \"" + s.tag + "\" has no parts");
        return {};
      }
      auto c = std::make_unique<btCompoundShape>(true, static_cast<int>(sh.parts.size()));
      for (const BoxPart& p : sh.parts) {
        if (!positive(p.half_extents)) {
          log_problem("physics: compound of body \"" + s.tag + "\" has a part without size");
          return {};
        }
        // A btCompoundShape does not own its children, so the record keeps the part boxes alive
        // beside it.
        r->parts.push_back(std::make_unique<btBoxShape>(to_bt(p.half_extents)));
        c->addChildShape(btTransform(to_bt(glm::normalize(p.rotation)), to_bt(p.offset)),
                         r->parts.back().get());
      }
      r->base_shape = std::move(c);
      break;
    }
    case ShapeKind::mesh: {
      const size_t nv = sh.vertices.size();
      bool ok = !sh.indices.empty() && sh.indices.size() % 3 == 0 && nv >= 3;
      // Bullet looks vertices up by these indices without checking them, so one index out of range
      // rejects the whole mesh.
      for (uint32_t i : sh.indices) ok = ok && i < nv;
      if (!ok) {
        log_problem("physics: mesh of body \"" + s.tag + "\" has bad triangles");
        return {};
      }
      if (s.mass > 0 && !s.kinematic) {
        // Bullet has no moving concave meshes: a moving mesh collides as its hull.
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update for each point. It is done once below, after
        // the margin is set, because the cached bounds include the margin.
        for (glm::vec3 v : sh.vertices) hull->addPoint(to_bt(v), false);
        hull->setMargin(kHullMargin);  // Bullet's hull margin grows the shape; keep it thin
        hull->recalcLocalAabb();
        r->base_shape = std::move(hull);
      } else {
        // Bullet reads the mesh through raw pointers and takes no copy. The vertices, the indices
        // and the view over them therefore live in the record, and the two arrays must not be
        // resized once their addresses are handed over.
        for (glm::vec3 v : sh.vertices) r->mesh_vertices.push_back(to_bt(v));
        r->mesh_indices.assign(sh.indices.begin(), sh.indices.end());
        btIndexedMesh m;
        m.m_numTriangles = static_cast<int>(r->mesh_indices.size() / 3);
        m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(r->mesh_indices.data());
        m.m_triangleIndexStride = 3 * sizeof(int);
        m.m_numVertices = static_cast<int>(r->mesh_vertices.size());
        m.m_vertexBase = reinterpret_cast<const unsigned char*>(r->mesh_vertices.data());
        // The stride is a whole btVector3, which is larger than its three coordinates, so Bullet
        // steps over the padding.
        m.m_vertexStride = sizeof(btVector3);
        m.m_indexType = PHY_INTEGER;
        m.m_vertexType = PHY_FLOAT;
        r->mesh_view = std::make_unique<btTriangleIndexVertexArray>();
        r->mesh_view->addIndexedMesh(m, PHY_INTEGER);
        r->base_shape = std::make_unique<btBvhTriangleMeshShape>(r->mesh_view.get(), true);
      }
      break;
    }
  }

  r->mass = s.mass;
  r->kinematic = s.kinematic;
  r->gravity = s.gravity;
  r->response = !s.is_trigger;
  r->tag = w.intern(s.tag);
  r->user_id = s.user_id;
  const bool moves = s.mass > 0;
  // Bullet cannot work out inertia for a concave mesh, so such a body skips both values. A
  // kinematic body with mass does get them, ready for set_kinematic to use when it turns dynamic.
  if (moves && !r->base_shape->isConcave()) {
    r->com = to_bt(s.center_of_mass);
    r->base_shape->calculateLocalInertia(s.mass, r->local_inertia);
  }
  const bool dynamic = moves && !s.kinematic;
  // A kinematic body is built with zero mass, although the record keeps the real one for later.
  btRigidBody::btRigidBodyConstructionInfo ci(dynamic ? s.mass : 0.0f, nullptr, r->base_shape.get(),
                                              dynamic ? r->local_inertia : btVector3(0, 0, 0));
  ci.m_friction = s.friction;
  ci.m_restitution = s.restitution;
  ci.m_linearDamping = std::clamp(s.linear_damping, 0.0f, 1.0f);
  ci.m_angularDamping = std::clamp(s.angular_damping, 0.0f, 1.0f);
  r->body = std::make_unique<btRigidBody>(ci);
  btRigidBody* b = r->body.get();
  w.rebuild_shape(*r);
  b->setWorldTransform(w.body_transform(*r, s.position, s.rotation));
  // Bullet derives a kinematic body's velocity from the gap between these two transforms, so they
  // start out equal to give no speed in the first substep.
  b->setInterpolationWorldTransform(b->getWorldTransform());
  // Contacts and ray hits get back to the record through this pointer. The record is held by
  // unique_ptr, so its address survives growth of the bodies vector.
  b->setUserPointer(r.get());
  int flags = b->getCollisionFlags();
  if (s.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // Zero mass made Bullet mark the body static, and that mark has to go before it can count as
  // kinematic.
  if (s.kinematic)
    flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
  b->setCollisionFlags(flags);
  if (s.kinematic) b->setActivationState(DISABLE_DEACTIVATION);

  uint32_t index;
  if (!w.free_bodies.empty()) {
    index = w.free_bodies.back();
    w.free_bodies.pop_back();
  } else {
    index = static_cast<uint32_t>(w.bodies.size());
    w.bodies.emplace_back();
    w.body_generation.push_back(0);
  }
  // The counter lives outside the record and so outlasts it. The first body in a slot gets
  // generation 1 and each reuse adds one, which makes older handles to the slot stale.
  r->id = {index, ++w.body_generation[index]};
  BodyId id = r->id;
  w.bodies[index] = std::move(r);
  w.add_to_world(*w.bodies[index]);
  ++w.live_bodies;
  return id;
}

bool PhysicsWorld::remove_body(BodyId id) {
  Impl& w = *impl_;
  BodyRecord* r = w.get(id);
  if (!r) return false;
  // Any vehicle on this chassis must go first, since its car still points at the Bullet body freed
  // below.
  for (uint32_t i = 1; i < w.vehicles.size(); ++i)
    if (w.vehicles[i] && w.vehicles[i]->chassis == id) w.destroy_vehicle(i);
  w.remove_from_world(*r);
  w.bodies[id.index].reset();
  w.free_bodies.push_back(id.index);
  --w.live_bodies;
  return true;
}

bool PhysicsWorld::is_valid(BodyId id) const {
  return impl_->get(id) != nullptr;
}
size_t PhysicsWorld::body_count() const {
  return impl_->live_bodies;
}

glm::vec3 PhysicsWorld::position(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  if (!r) return glm::vec3(0.0f);
  const btTransform& t = r->body->getWorldTransform();
  // The reverse of body_transform: stepping back by com from the centre of mass gives the body's
  // origin.
  return to_glm(t * -r->com);
}

glm::quat PhysicsWorld::rotation(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  if (!r) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return to_glm(r->body->getWorldTransform().getRotation());
}

namespace {
// Moves the body without passing through the space between. Setting both transforms keeps a
// kinematic body from gaining speed from the jump, and a dynamic one keeps the velocity it had.
void teleport(PhysicsWorld::Impl& w, BodyRecord& r, const btTransform& t) {
  r.body->setWorldTransform(t);
  r.body->setInterpolationWorldTransform(t);
  // Static bodies' bounds are never refreshed by the step itself.
  w.world.updateSingleAabb(r.body.get());
  if (r.mass > 0 && !r.kinematic)
    r.body->activate(true);
  else if (!r.kinematic)  // Bullet wakes what a kinematic body touches; a static one it does not
    w.wake_neighbours(r.body.get());
}
}  // namespace

void PhysicsWorld::set_position(BodyId id, glm::vec3 p) {
  BodyRecord* r = impl_->get(id);
  if (!r || !finite(p)) return;
  teleport(*impl_, *r, impl_->body_transform(*r, p, rotation(id)));
}

void PhysicsWorld::set_rotation(BodyId id, glm::quat q) {
  BodyRecord* r = impl_->get(id);
  if (!r) return;
  // The origin stays put and the centre of mass swings around it, because the transform is rebuilt
  // from the origin position.
  teleport(*impl_, *r, impl_->body_transform(*r, position(id), q));
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r ? to_glm(r->body->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::set_velocity(BodyId id, glm::vec3 v) {
  BodyRecord* r = impl_->get(id);
  if (!r || !finite(v)) return;
  if (to_bt(v) == r->body->getLinearVelocity())
    return;  // the same value must not keep a body awake
  r->body->setLinearVelocity(to_bt(v));
  r->body->activate(true);
}

glm::vec3 PhysicsWorld::angular_velocity(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r ? to_glm(r->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::set_angular_velocity(BodyId id, glm::vec3 av) {
  BodyRecord* r = impl_->get(id);
  if (!r || !finite(av)) return;
  if (to_bt(av) == r->body->getAngularVelocity()) return;
  r->body->setAngularVelocity(to_bt(av));
  r->body->activate(true);
}

float PhysicsWorld::mass(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r ? r->mass : 0.0f;
}

glm::vec3 PhysicsWorld::center_of_mass(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r ? to_glm(r->com) : glm::vec3(0.0f);
}

void PhysicsWorld::set_center_of_mass(BodyId id, glm::vec3 local) {
  Impl& w = *impl_;
  BodyRecord* r = w.get(id);
  if (!r || !finite(local) || r->mass <= 0 || r->base_shape->isConcave()) return;
  // Both must be read before com changes, because position() uses the current com to find the
  // origin.
  const glm::vec3 pos = position(id);
  const glm::quat rot = rotation(id);
  // The shape changes under the body: Bullet wants it out of the world meanwhile.
  w.remove_from_world(*r);
  r->com = to_bt(local);
  w.rebuild_shape(*r);
  // Built from the old origin pose and the new com, so the body does not appear to move.
  r->body->setWorldTransform(w.body_transform(*r, pos, rot));
  r->body->setInterpolationWorldTransform(r->body->getWorldTransform());
  w.add_to_world(*r);
  r->body->activate(true);
  for (auto& v : w.vehicles)
    if (v && v->chassis == id) v->place_wheels(r->com);
}

float PhysicsWorld::linear_damping(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r ? r->body->getLinearDamping() : 0.0f;
}

void PhysicsWorld::set_linear_damping(BodyId id, float d) {
  BodyRecord* r = impl_->get(id);
  if (!r || !std::isfinite(d)) return;
  r->body->setDamping(std::clamp(d, 0.0f, 1.0f), r->body->getAngularDamping());
}

namespace {
// Forces act only on bodies that physics moves.
BodyRecord* pushable(PhysicsWorld::Impl& w, BodyId id, glm::vec3 v) {
  BodyRecord* r = w.get(id);
  // A zero push returns before the wake, so calling with nothing to add at every step still lets
  // the body fall asleep.
  if (!r || r->kinematic || r->mass <= 0 || !finite(v) || is_zero(v)) return nullptr;
  r->body->activate(true);
  return r;
}
}  // namespace

// The force adds up with others until the next step and acts through all its substeps: 10 N on 2
// kg over a dt of 0.02 adds 0.1 m/s, before damping.
void PhysicsWorld::add_force(BodyId id, glm::vec3 f) {
  if (BodyRecord* r = pushable(*impl_, id, f)) r->body->applyCentralForce(to_bt(f));
}

void PhysicsWorld::add_force_at(BodyId id, glm::vec3 f, glm::vec3 world_point) {
  if (BodyRecord* r = pushable(*impl_, id, f))
    r->body->applyForce(to_bt(f), to_bt(world_point) - r->body->getCenterOfMassPosition());
}

void PhysicsWorld::add_torque(BodyId id, glm::vec3 t) {
  if (BodyRecord* r = pushable(*impl_, id, t)) r->body->applyTorque(to_bt(t));
}

void PhysicsWorld::add_acceleration(BodyId id, glm::vec3 a) {
  // Multiplying by mass cancels the division Bullet does later, so bodies of different mass speed
  // up alike.
  if (BodyRecord* r = pushable(*impl_, id, a)) r->body->applyCentralForce(to_bt(a) * r->mass);
}

// Takes effect at once and ignores mass, unlike the force calls, which wait for the next step.
void PhysicsWorld::add_velocity_change(BodyId id, glm::vec3 dv) {
  if (BodyRecord* r = pushable(*impl_, id, dv))
    r->body->setLinearVelocity(r->body->getLinearVelocity() + to_bt(dv));
}

void PhysicsWorld::add_angular_velocity_change(BodyId id, glm::vec3 dw) {
  if (BodyRecord* r = pushable(*impl_, id, dw))
    r->body->setAngularVelocity(r->body->getAngularVelocity() + to_bt(dw));
}

bool PhysicsWorld::is_kinematic(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r && r->kinematic;
}

// Switches a body that has mass between being moved by the caller and by physics. The record keeps
// mass and inertia throughout, so the way back restores them; static bodies are left alone.
void PhysicsWorld::set_kinematic(BodyId id, bool on) {
  Impl& w = *impl_;
  BodyRecord* r = w.get(id);
  if (!r || r->kinematic == on || r->mass <= 0) return;
  // Happens for a mesh created as kinematic, which was built from triangles instead of a hull.
  if (!on && r->base_shape->isConcave()) {
    log("physics: a triangle mesh cannot become dynamic: body \"" + *r->tag + "\"");
    return;
  }
  btRigidBody* b = r->body.get();
  // Bullet sorts bodies into static, kinematic and dynamic lists when they are added.
  w.remove_from_world(*r);
  r->kinematic = on;
  if (on) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->clearForces();
    // Zero mass sets Bullet's static flag again, so the flags have to be fixed after this call and
    // not before.
    b->setMassProps(0, btVector3(0, 0, 0));
    b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    b->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setMassProps(r->mass, r->local_inertia);
    // The world-space inertia still dates from the time with zero mass and has to be rebuilt from
    // the restored values.
    b->updateInertiaTensor();
    // The plain setActivationState does not leave DISABLE_DEACTIVATION, so the state is forced;
    // otherwise the body could not fall asleep again.
    b->forceActivationState(ACTIVE_TAG);
    b->setDeactivationTime(0);
  }
  w.add_to_world(*r);
}

bool PhysicsWorld::gravity_enabled(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r && r->gravity;
}

// Gravity plays no part in the broadphase filter, so the body can stay in the world here.
void PhysicsWorld::set_gravity_enabled(BodyId id, bool on) {
  Impl& w = *impl_;
  BodyRecord* r = w.get(id);
  if (!r || r->gravity == on) return;
  r->gravity = on;
  btRigidBody* b = r->body.get();
  if (on) {
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(w.gravity);
  } else {
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  if (r->mass > 0 && !r->kinematic) b->activate(true);
}

bool PhysicsWorld::collision_response(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r && r->response;
}

// Turns a body into a trigger or back. Taking it out of the world also wakes what rested on it, so
// a box on a floor that stops responding starts to fall.
void PhysicsWorld::set_collision_response(BodyId id, bool on) {
  Impl& w = *impl_;
  BodyRecord* r = w.get(id);
  if (!r || r->response == on) return;
  w.remove_from_world(*r);  // the broadphase group depends on it
  r->response = on;
  btRigidBody* b = r->body.get();
  int flags = b->getCollisionFlags();
  b->setCollisionFlags(on ? flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE
                          : flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  w.add_to_world(*r);
  if (r->mass > 0 && !r->kinematic) b->activate(true);
}

bool PhysicsWorld::collision_enabled(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r && r->collision;
}

void PhysicsWorld::set_collision_enabled(BodyId id, bool on) {
  Impl& w = *impl_;
  BodyRecord* r = w.get(id);
  if (!r || r->collision == on) return;
  w.remove_from_world(*r);
  r->collision = on;
  // With the flag off, add_to_world gives the body an empty group and mask, which also hides it
  // from rays.
  w.add_to_world(*r);
  if (r->mass > 0 && !r->kinematic) r->body->activate(true);
}

bool PhysicsWorld::is_sleeping(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r && r->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::wake(BodyId id) {
  BodyRecord* r = impl_->get(id);
  if (r && r->mass > 0 && !r->kinematic) r->body->activate(true);
}

std::string_view PhysicsWorld::tag(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  // The view points at the shared stored tag and not at the record, so a later set_tag leaves the
  // text already handed out unchanged.
  return r ? std::string_view(*r->tag) : std::string_view();
}

void PhysicsWorld::set_tag(BodyId id, std::string_view tag) {
  if (BodyRecord* r = impl_->get(id)) r->tag = impl_->intern(tag);
}

uint64_t PhysicsWorld::user_id(BodyId id) const {
  const BodyRecord* r = impl_->get(id);
  return r ? r->user_id : 0;
}

// --- contacts ---

const std::vector<ContactBegin>& PhysicsWorld::contact_begins() {
  Impl& w = *impl_;
  // Drops begins whose bodies were removed since the step. The returned list is a reference that
  // the next step clears, so a caller that changes the world while looping needs a copy.
  std::erase_if(w.begins, [&](const ContactBegin& c) { return !w.get(c.a) || !w.get(c.b); });
  return w.begins;
}

// Answers for the last step as a whole: true if the pair touched in any of its substeps, even if
// it has parted since. The order of the two ids does not matter.
bool PhysicsWorld::touching(BodyId a, BodyId b) const {
  const Impl& w = *impl_;
  if (!w.get(a) || !w.get(b)) return false;
  uint64_t ka = pack(a), kb = pack(b);
  if (kb < ka) std::swap(ka, kb);
  return std::binary_search(w.touching.begin(), w.touching.end(), PairKey{ka, kb});
}

// --- queries ---

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 from, glm::vec3 to,
                                            const RayFilter& filter) const {
  const Impl& w = *impl_;
  // A ray of zero length has no direction to test, so it counts as a miss.
  if (!finite(from) || !finite(to) || from == to) return std::nullopt;
  // An empty or stale handle gives null here, and then no body is skipped.
  const BodyRecord* ignore = w.get(filter.ignore);
  ClosestRay cb(to_bt(from), to_bt(to), ignore ? ignore->body.get() : nullptr, filter.hit_triggers);
  w.world.rayTest(to_bt(from), to_bt(to), cb);
  if (!cb.hasHit()) return std::nullopt;
  const auto* r = static_cast<const BodyRecord*>(cb.m_collisionObject->getUserPointer());
  if (!r) return std::nullopt;
  RayHit hit;
  hit.body = r->id;
  hit.user_id = r->user_id;
  hit.point = to_glm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(to_glm(cb.m_hitNormalWorld));
  // The hit fraction runs from 0 at from to 1 at to, so a hit at 0.25 on a ray 10 long lies 2.5
  // away.
  hit.distance = cb.m_closestHitFraction * glm::length(to - from);
  return hit;
}

}  // namespace eng
