/*
 * Scene components become bodies of a PhysicsWorld, and poses are kept in step between the two.
 * Enabled components wait in pending_ until a build groups them: a rigid body with its colliders
 * and wheels, or a collider alone. Each body is recorded in a Link, whose index is stored in the
 * components and as the body's user id. In each step waiting components are built, objects moved
 * from outside push their poses to the bodies, the world steps, moving bodies write back to their
 * objects, and new contacts are delivered. Parents are handled before children, which the order_
 * list ensures.
 */
#include "engine/physics/physics_service.h"

#include <algorithm>
#include <unordered_map>

#include "engine/platform/log.h"
#include "engine/scene/step_poses.h"

namespace eng {
namespace {

struct Entry {
  const World* world;
  PhysicsService* service;
};
std::vector<Entry>& registry() {
  static std::vector<Entry> r;
  return r;
}
int depth_of(const Object& o) {
  int d = 0;
  for (Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

PhysicsService::PhysicsService(World& w) : world_(w), physics_(std::make_unique<PhysicsWorld>()) {
  auto& r = registry();
  // A world has one entry at most: a newer service for it takes the place of the older one.
  std::erase_if(r, [&](const Entry& e) { return e.world == &w; });
  r.push_back({&w, this});
  w.add_service(this);
  begins_.reserve(64);
  pending_.reserve(64);
}

PhysicsService::~PhysicsService() {
  auto& r = registry();
  // A service whose entry was already replaced does not touch the world; only the one still
  // registered takes itself off.
  const bool registered =
      std::any_of(r.begin(), r.end(), [&](const Entry& e) { return e.service == this; });
  std::erase_if(r, [&](const Entry& e) { return e.service == this; });
  if (registered) world_.remove_service(this);
}

PhysicsService* PhysicsService::of(const World& w) {
  for (const Entry& e : registry())
    if (e.world == &w) return e.service;
  return nullptr;
}

PhysicsService* physics() {
  World* w = World::current();
  return w ? PhysicsService::of(*w) : nullptr;
}

// --- links ---

int PhysicsService::new_link() {
  int i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = static_cast<int>(links_.size());
    links_.emplace_back();
  }
  links_[static_cast<size_t>(i)].used = true;
  ++live_links_;
  order_dirty_ = true;
  return i;
}

void PhysicsService::free_link(int i) {
  Link& l = links_[static_cast<size_t>(i)];
  l = Link{};
  free_.push_back(i);
  --live_links_;
  order_dirty_ = true;
}

PhysicsService::Link* PhysicsService::link(int i) {
  // Index 0 means no link. That and a freed slot both give null, so callers can pass a component's
  // index without checking it.
  if (i <= 0 || static_cast<size_t>(i) >= links_.size() || !links_[static_cast<size_t>(i)].used)
    return nullptr;
  return &links_[static_cast<size_t>(i)];
}

const PhysicsService::Link* PhysicsService::link(int i) const {
  return const_cast<PhysicsService*>(this)->link(i);
}

Object* PhysicsService::object_of(BodyId body) const {
  if (!physics_->is_valid(body)) return nullptr;
  // The link is found by the body's user id; comparing the ids then refuses a body that is not the
  // one this link holds now.
  const Link* l = link(static_cast<int>(physics_->user_id(body)));
  return l && l->body == body ? world_.get(l->object) : nullptr;
}

BodyId PhysicsService::body_of(const RigidBody& rb) const {
  const Link* l = link(rb.link_);
  return l ? l->body : BodyId{};
}

VehicleId PhysicsService::vehicle_of(const Wheel& w) const {
  const Link* l = link(w.link_);
  return l ? l->vehicle : VehicleId{};
}

// --- waiting list ---

void PhysicsService::enlist(RigidBody& rb) {
  if (!rb.link_ && !rb.gone_) queue(&rb);
}

void PhysicsService::enlist(Collider& c) {
  if (!c.link_ && !c.part_of_ && !c.gone_) queue(&c);
}

void PhysicsService::enlist(Wheel& w) {
  if (!w.link_ && !w.gone_) queue(&w);
}

void PhysicsService::delist(RigidBody& rb) {
  unqueue(&rb);
  if (rb.link_) drop_rigid(rb, true);
}

void PhysicsService::delist(Collider& c) {
  unqueue(&c);
  if (c.link_) drop_collider(c);
  // When the last part goes, the body stays in the world with collision off. Otherwise it is
  // queued, and keeps its old shape until the rebuild.
  if (Link* l = link(c.part_of_)) {
    std::erase(l->parts, &c);
    c.part_of_ = 0;
    if (l->parts.empty())
      physics_->set_collision_enabled(l->body,
                                      false);  // a body switched off: no shape left to touch
    else if (l->rigid && !l->rigid->gone_)
      queue(l->rigid);  // the shape is made again without it
  }
}

void PhysicsService::delist(Wheel& w) {
  unqueue(&w);
  if (Link* l = link(w.link_)) {
    std::erase(l->wheels, &w);
    // The vehicle keeps its old set of wheels until this rebuild. With link_ cleared below, the
    // removed wheel's setters only store their values.
    if (l->rigid && !l->rigid->gone_) queue(l->rigid);
  }
  w.link_ = 0;
  w.index_ = -1;
}

// Builds outside the step when a caller needs the body now, then leaves the waiting list so that
// the body is not built twice. The id is null when the build fails.
BodyId PhysicsService::body_now(RigidBody& rb) {
  if (!rb.link_ && !rb.gone_ && rb.is_live()) {
    build_rigid(rb);
    unqueue(&rb);
  }
  return body_of(rb);
}

void PhysicsService::build_pending() {
  // Building may queue more (colliders let go by a body that left): index, not iterators.
  for (size_t i = 0; i < pending_.size(); ++i) {
    Component* c = pending_[i];
    if (!c) continue;
    // The slot is emptied and queued_ reset before building, so a component queued again during
    // the build gets a new place further down the list.
    pending_[i] = nullptr;
    if (auto* rb = dynamic_cast<RigidBody*>(c)) {
      rb->queued_ = -1;
      if (!rb->is_live() || rb->gone_) continue;
      if (rb->link_)
        rebuild(*rb);
      else
        build_rigid(*rb);
    } else if (auto* col = dynamic_cast<Collider*>(c)) {
      col->queued_ = -1;
      if (col->is_live() && !col->gone_ && !col->link_ && !col->part_of_) build_collider(*col);
    } else if (auto* w = dynamic_cast<Wheel*>(c)) {
      w->queued_ = -1;
      if (!w->is_live() || w->gone_ || w->link_) continue;
      // A wheel with no live rigid body above it just leaves the list; collect() finds it when
      // such a body is built later.
      if (RigidBody* rb = owner_of(w->object())) {
        if (rb->link_)
          rebuild(*rb);
        else
          build_rigid(*rb);
      }
    }
  }
  pending_.clear();
}

// --- building ---

RigidBody* PhysicsService::owner_of(const Object& o) const {
  // Starts at the object itself. Disabled or destroyed bodies are passed over, so a live one
  // higher up takes what is below them.
  for (const Object* p = &o; p; p = p->parent())
    if (RigidBody* rb = p->get<RigidBody>(); rb && rb->is_live() && !rb->gone_) return rb;
  return nullptr;
}

// Goes depth first, an object's own components before its children. Friction, bounciness and
// vehicle tuning are taken from the first entries, so this order decides them. An inactive object
// cuts off its whole subtree, and a child with a live RigidBody keeps its branch for itself.
void PhysicsService::collect(Object& o, const RigidBody& rb, std::vector<Collider*>& parts,
                             std::vector<Wheel*>& wheels) const {
  if (!o.active_in_hierarchy()) return;
  for (auto& comp : o.components()) {
    if (auto* c = dynamic_cast<Collider*>(comp.get())) {
      if (c->is_live() && !c->gone_ && !c->is_trigger) parts.push_back(c);
    } else if (auto* w = dynamic_cast<Wheel*>(comp.get())) {
      if (w->is_live() && !w->gone_) wheels.push_back(w);
    }
  }
  for (ObjectId id : o.children()) {
    Object* ch = world_.get(id);
    if (!ch) continue;
    if (RigidBody* other = ch->get<RigidBody>();
        other && other != &rb && other->is_live() && !other->gone_)
      continue;
    collect(*ch, rb, parts, wheels);
  }
}

void PhysicsService::build_rigid(RigidBody& rb) {
  Object& o = rb.object();
  std::vector<Collider*> parts;
  std::vector<Wheel*> wheels;
  collect(o, rb, parts, wheels);
  // Colliders that had a body of their own, or belonged to a body higher up, join this one.
  for (Collider* p : parts) {
    if (p->link_) drop_collider(*p);
    if (Link* other = link(p->part_of_)) {
      std::erase(other->parts, p);
      p->part_of_ = 0;
      // The other body still has this part in its shape until it is rebuilt from the list.
      if (other->rigid) queue(other->rigid);
    }
    unqueue(p);
  }
  for (Wheel* w : wheels) unqueue(w);

  const glm::vec3 pos = o.world_position();
  const glm::quat rot = o.world_rotation();
  const glm::quat inv = glm::inverse(rot);
  BodySettings s;
  bool solid = !parts.empty();
  // A single collider on the body's own object is already in the right frame and may be a mesh.
  // The other cases need offsets and go through a compound of boxes, where a mesh is logged and
  // left out.
  if (parts.size() == 1 && &parts[0]->object() == &o) {
    solid = parts[0]->shape(o.world_scale(), s.shape);
  } else if (solid) {
    s.shape.kind = ShapeKind::compound;
    for (Collider* p : parts) {
      auto* box = dynamic_cast<BoxCollider*>(p);
      if (!box) {
        log_problem("physics: a mesh collider must be the only collider of its body: " +
                    p->object().path());
        continue;
      }
      Object& po = p->object();
      BoxPart bp = box->part(po.world_scale());
      const glm::quat prot = po.world_rotation();
      // From the child's frame to the world, then into the body's. With the body at (10, 0, 0),
      // the child at (12, 0, 0), neither turned, and a box offset of (0, 1, 0), the part sits at
      // (2, 1, 0).
      bp.offset = inv * (po.world_position() + prot * bp.offset - pos);
      bp.rotation = inv * prot;
      s.shape.parts.push_back(bp);
    }
    solid = !s.shape.parts.empty();
  }
  // A body without a usable shape is still made, so it can move: it gets a small box, and its
  // collision is switched off after creation.
  if (!solid) {
    s.shape = ShapeSettings{};
    s.shape.half_extents = glm::vec3(0.05f);
  }
  // The tag is that of the body's own object if a part sits there or there are no parts, else that
  // of the first part's object. Contacts report it to the other side.
  const Object* tag_object = &o;
  if (!parts.empty()) {
    tag_object = &parts[0]->object();
    for (Collider* p : parts)
      if (&p->object() == &o) tag_object = &o;
  }
  // Mass 0 is what build_collider() gives its bodies, so a rigid body is held above it: 0 becomes
  // 0.001.
  s.mass = std::max(rb.mass, 0.001f);
  s.kinematic = rb.is_kinematic;
  s.gravity = rb.use_gravity;
  s.linear_damping = rb.drag;
  s.angular_damping = rb.angular_drag;
  s.position = pos;
  s.rotation = rot;
  if (rb.com_set_) s.center_of_mass = rb.com_;
  if (!parts.empty()) {
    s.friction = parts[0]->friction;
    s.restitution = parts[0]->bounciness;
  }
  s.tag = tag_object->tag();
  // The link comes before the body because its index is the body's user id; a failed creation
  // gives it back.
  const int li = new_link();
  s.user_id = static_cast<uint64_t>(li);
  const BodyId id = physics_->create_body(s);
  if (!id) {
    free_link(li);
    return;
  }
  if (!solid) physics_->set_collision_enabled(id, false);
  Link& l = links_[static_cast<size_t>(li)];
  l.body = id;
  l.object = o.id();
  l.tag_object = tag_object->id();
  l.rigid = &rb;
  l.moving = !rb.is_kinematic;
  // Moved by the steps: drawn between them.
  if (l.moving)
    if (StepPoses* poses = StepPoses::of(world_)) poses->follow(o);
  // Moving bodies remember the local pose, others the world pose, as push_moved() compares them.
  // The local pose stays the same when a parent carries the object along.
  l.pos = l.moving ? o.local_position() : pos;
  l.rot = l.moving ? o.local_rotation() : rot;
  l.parts = std::move(parts);
  rb.link_ = li;
  for (Collider* p : l.parts) p->part_of_ = li;
  l.wheels = std::move(wheels);
  // Must follow the assignment of rb.link_, which is handed to the wheels and through which their
  // push() finds the vehicle.
  make_vehicle(l, rb);
}

void PhysicsService::make_vehicle(Link& l, RigidBody& rb) {
  if (l.wheels.empty()) return;
  Object& o = rb.object();
  const glm::vec3 pos = o.world_position();
  const glm::quat inv = glm::inverse(o.world_rotation());
  // collect() order decides which wheel is first; the tuning values of the others are not read.
  const Wheel& first = *l.wheels.front();
  VehicleSettings vs;
  vs.suspension_stiffness = first.suspension_stiffness;
  vs.compression_damping = first.compression_damping;
  vs.relaxation_damping = first.relaxation_damping;
  vs.max_suspension_force = first.max_suspension_force;
  vs.tyre_friction = first.tyre_friction;
  vs.roll_influence = first.roll_influence;
  vs.bump_stop = first.bump_stop;
  for (const Wheel* w : l.wheels) {
    // A wheel at (1, -0.5, 2) in the body's frame with a suspension of 0.35 is connected at (1,
    // -0.15, 2).
    WheelSettings ws;
    // The wheel object marks the wheel's centre at rest: the suspension hangs from above it.
    ws.connection =
        inv * (w->object().world_position() - pos) + glm::vec3(0.0f, w->suspension_distance, 0.0f);
    ws.radius = w->radius;
    ws.rest_length = w->suspension_distance;
    ws.max_travel = w->max_travel;
    ws.is_front = w->steers;
    ws.steers = w->steers;
    vs.wheels.push_back(ws);
  }
  l.vehicle = physics_->create_vehicle(l.body, vs);
  if (!l.vehicle) return;
  const int li = rb.link_;
  // The place in l.wheels equals the place in vs.wheels, so it serves as the wheel's index in the
  // vehicle. push() then sends inputs set before the vehicle existed.
  for (size_t i = 0; i < l.wheels.size(); ++i) {
    Wheel* w = l.wheels[i];
    w->link_ = li;
    w->index_ = static_cast<int>(i);
    w->push();
  }
}

void PhysicsService::build_collider(Collider& c) {
  Object& o = c.object();
  RigidBody* rb = owner_of(o);
  // A solid collider below a rigid body gets no body of its own: the whole rigid body is built
  // again with it. What passes this point is static, or kinematic for a trigger below a rigid
  // body.
  if (rb && !c.is_trigger) {
    if (rb->link_)
      rebuild(*rb);
    else
      build_rigid(*rb);
    return;
  }
  BodySettings s;
  if (!c.shape(o.world_scale(), s.shape)) return;
  s.mass = 0;
  s.kinematic = rb != nullptr;  // a trigger carried by a moving body follows its object
  s.is_trigger = c.is_trigger;
  s.position = o.world_position();
  s.rotation = o.world_rotation();
  s.friction = c.friction;
  s.restitution = c.bounciness;
  s.tag = o.tag();
  const int li = new_link();
  s.user_id = static_cast<uint64_t>(li);
  const BodyId id = physics_->create_body(s);
  if (!id) {
    free_link(li);
    return;
  }
  Link& l = links_[static_cast<size_t>(li)];
  l.body = id;
  l.object = o.id();
  l.tag_object = o.id();
  l.own = &c;
  l.pos = s.position;
  l.rot = s.rotation;
  c.link_ = li;
}

// Velocities are read before the old body goes and put on the new one, whose pose comes from the
// object. Nothing is released in between, because build_rigid() collects the same colliders and
// wheels again at once.
void PhysicsService::rebuild(RigidBody& rb) {
  Link* l = link(rb.link_);
  if (!l) return;
  const BodyId old = l->body;
  const glm::vec3 v = physics_->velocity(old), w = physics_->angular_velocity(old);
  const bool asleep = physics_->is_sleeping(old);
  drop_rigid(rb, false);
  build_rigid(rb);
  const BodyId id = body_of(rb);
  if (!id) return;
  physics_->set_velocity(id, v);
  physics_->set_angular_velocity(id, w);
  if (!asleep) physics_->wake(id);
}

// With release the body is going away, so its live colliders and wheels are queued to find another
// place. They are unlinked before free_link(), which wipes the lists that name them.
void PhysicsService::drop_rigid(RigidBody& rb, bool release) {
  Link* l = link(rb.link_);
  rb.link_ = 0;
  if (!l) return;
  for (Collider* p : l->parts) {
    p->part_of_ = 0;
    if (release && !p->gone_ && p->is_live())
      queue(p);  // it may stand alone now, or join a body above
  }
  for (Wheel* w : l->wheels) {
    w->link_ = 0;
    w->index_ = -1;
    if (release && !w->gone_ && w->is_live()) queue(w);
  }
  physics_->remove_body(l->body);
  free_link(static_cast<int>(l - links_.data()));
}

void PhysicsService::drop_collider(Collider& c) {
  Link* l = link(c.link_);
  c.link_ = 0;
  if (!l) return;
  physics_->remove_body(l->body);
  free_link(static_cast<int>(l - links_.data()));
}

void PhysicsService::kinematic_changed(RigidBody& rb) {
  Link* l = link(rb.link_);
  if (!l) return;
  physics_->set_kinematic(l->body, rb.is_kinematic);
  Object& o = rb.object();
  l->moving = !rb.is_kinematic;
  // The remembered pose changes frame with the mode: an object at local x = 1 under an unturned,
  // unscaled parent at x = 5 is stored as 1 when moving and as 6 when kinematic. The old value
  // would look like a move to push_moved().
  l->pos = l->moving ? o.local_position() : o.world_position();
  l->rot = l->moving ? o.local_rotation() : o.world_rotation();
  // Only moving bodies count as parents in refresh_order(), so links below this one may get
  // another parent.
  order_dirty_ = true;
}

void PhysicsService::teleport(RigidBody& rb, glm::vec3 p, glm::quat q) {
  Object& o = rb.object();
  o.set_world_position(p);
  o.set_world_rotation(q);
  // The body goes at once; the next step sees the object moved and takes along the
  // bodies below it.
  if (Link* l = link(rb.link_)) {
    physics_->set_position(l->body, p);
    physics_->set_rotation(l->body, q);
  }
}

// --- the step ---

void PhysicsService::refresh_order() {
  order_.clear();
  // Filled for all links before the second loop, which can then find the nearest moving ancestor
  // whatever the index order.
  std::unordered_map<ObjectId, int> moving;
  for (size_t i = 1; i < links_.size(); ++i) {
    Link& l = links_[i];
    if (!l.used) continue;
    order_.push_back(static_cast<int>(i));
    const Object* o = world_.get(l.object);
    l.depth = o ? depth_of(*o) : 0;
    if (l.moving) moving[l.object] = static_cast<int>(i);
  }
  for (int i : order_) {
    Link& l = links_[static_cast<size_t>(i)];
    l.parent = 0;
    const Object* o = world_.get(l.object);
    for (const Object* p = o ? o->parent() : nullptr; p; p = p->parent())
      if (auto it = moving.find(p->id()); it != moving.end()) {
        l.parent = it->second;
        break;
      }
  }
  // push_moved() and pull_moved() read the parent's written flag from the same pass, so the parent
  // must come first. Links of equal depth keep their index order.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    return links_[static_cast<size_t>(a)].depth < links_[static_cast<size_t>(b)].depth;
  });
  order_dirty_ = false;
}

// Objects that were moved since the last step take their bodies along. A moving body
// notices a change of its own local pose (or a move of the moving body above it);
// kinematic and static bodies follow their object's place in the world.
void PhysicsService::push_moved() {
  for (int i : order_) {
    Link& l = links_[static_cast<size_t>(i)];
    Object* o = world_.get(l.object);
    if (!o) continue;
    if (l.moving) {
      // Exact comparison works because the remembered values were read from the object itself.
      bool moved = o->local_position() != l.pos || o->local_rotation() != l.rot;
      // During this pass written means that the object was moved from outside; pull_moved() sets
      // the flag anew for its own use.
      if (!moved && l.parent) moved = links_[static_cast<size_t>(l.parent)].written;
      l.written = moved;
      if (!moved) continue;
      physics_->set_position(l.body, o->world_position());
      physics_->set_rotation(l.body, o->world_rotation());
      l.pos = o->local_position();
      l.rot = o->local_rotation();
    } else {
      l.written = false;
      const glm::vec3 p = o->world_position();
      const glm::quat q = o->world_rotation();
      if (p == l.pos && q == l.rot) continue;
      physics_->set_position(l.body, p);
      physics_->set_rotation(l.body, q);
      l.pos = p;
      l.rot = q;
    }
  }
}

// Moving bodies write their poses to their objects, parents first; a resting body below
// one that moved is written too, so it stays where physics has it.
void PhysicsService::pull_moved() {
  for (int i : order_) {
    Link& l = links_[static_cast<size_t>(i)];
    l.written = false;
    if (!l.moving) continue;
    Object* o = world_.get(l.object);
    if (!o) continue;
    const bool awake = !physics_->is_sleeping(l.body);
    if (!awake && !(l.parent && links_[static_cast<size_t>(l.parent)].written)) continue;
    l.written = true;
    o->set_world_position(physics_->position(l.body));
    o->set_world_rotation(physics_->rotation(l.body));
    // Read back from the object after writing, so rounding in the change to local space does not
    // count as a move at the next step.
    l.pos = o->local_position();
    l.rot = o->local_rotation();
    if (!l.vehicle || !awake) continue;
    for (const Wheel* w : l.wheels) {
      Object* v = w->visual.get();
      if (!v) continue;
      const WheelPose pose = physics_->wheel_pose(l.vehicle, w->index_);
      v->set_world_position(pose.position);
      v->set_world_rotation(pose.rotation);
    }
  }
}

void PhysicsService::deliver_contacts() {
  const std::vector<ContactBegin>& found = physics_->contact_begins();
  if (found.empty()) return;
  // Handlers may make or remove bodies while the loop runs, so it works on a copy; the member
  // keeps its memory between steps.
  begins_.assign(found.begin(), found.end());
  auto tell = [&](BodyId self, uint64_t self_user, BodyId other, uint64_t other_user) {
    const Link* ls = link(static_cast<int>(self_user));
    const Link* lo = link(static_cast<int>(other_user));
    if (!ls || !lo || ls->body != self || lo->body != other)
      return;  // gone during an earlier handler
    const Object* oo = world_.get(lo->object);
    if (!oo) return;
    const Object* tagged = world_.get(lo->tag_object);
    const ObjectId to = ls->object;
    world_.deliver_contact(to, ContactInfo{lo->object, tagged ? std::string_view(tagged->tag())
                                                              : std::string_view(oo->tag())});
  };
  // Both sides are told, each about the other. The second call looks the links up afresh, since
  // the first handler may have removed either body.
  for (const ContactBegin& c : begins_) {
    tell(c.a, c.user_a, c.b, c.user_b);
    tell(c.b, c.user_b, c.a, c.user_a);
  }
}

void PhysicsService::physics_phase(World& w, float step) {
  if (&w != &world_) return;
  // The order matters: building adds links and so comes before the sort, outside moves must reach
  // the bodies before the step, and contact handlers run last to see objects at their new poses.
  build_pending();
  if (order_dirty_) refresh_order();
  push_moved();
  physics_->step(step);
  ++steps_;
  pull_moved();
  deliver_contacts();
}

void PhysicsService::scene_unloaded(World& w) {
  if (&w != &world_) return;
  // Nothing kept across the change has a body: start the next scene with a fresh world.
  if (live_links_ == 0) {
    physics_ = std::make_unique<PhysicsWorld>();
    links_.resize(1);
    free_.clear();
    order_.clear();
  }
}

}  // namespace eng
