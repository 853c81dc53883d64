/*
 * Scene components pass their settings and calls to the physics service of their world, which owns
 * the bodies. Turning a component on or off enlists or delists it; the body is made at a later
 * step, or at once when a RigidBody call such as set_velocity needs it. Setters that have a stored
 * value save it before passing it on, so a value set early is still used when the body is built.
 * Colliders supply geometry: shape() fills a ShapeSettings that the service reads while building.
 * Wheels keep their drive inputs and send them again once they belong to a vehicle.
 */
#include "engine/physics/physics_components.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_service.h"
#include "engine/platform/log.h"
#include "engine/render/scene_views.h"
#include "engine/scene/codec.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"

namespace eng {
namespace {

PhysicsService* service_of(const Component& c) {
  return PhysicsService::of(c.world());
}

// The smallest half extent a box may have: flat trigger pads are drawn with no height.
constexpr float kMinHalf = 0.005f;

// The absolute value lets a mirrored (negative) scale give a valid box. Size (4, 0, 2) at scale 1
// gives half extents (2, 0.005, 1).
glm::vec3 half_of(glm::vec3 size, glm::vec3 scale) {
  return glm::max(glm::abs(size * scale) * 0.5f, glm::vec3(kMinHalf));
}

}  // namespace

// --- RigidBody ---

BodyId RigidBody::body() const {
  // Only looks the body up; unlike velocity() it does not make one, so a waiting body gives a null
  // id.
  PhysicsService* s = service_of(*this);
  return s ? s->body_of(*this) : BodyId{};
}

namespace {
// The body of a rigid body, made now if it waits; the world it lives in.
struct Reach {
  PhysicsWorld* w = nullptr;
  BodyId id;
  explicit operator bool() const { return w && id; }
};
// Empty without a service, for a component that is not live, or when the body could not be made.
// The const_cast is needed because const getters come here too, and a build writes the component's
// link.
Reach reach(const RigidBody& rb) {
  PhysicsService* s = service_of(rb);
  if (!s || !rb.is_live()) return {};
  return {&s->bodies(), s->body_now(const_cast<RigidBody&>(rb))};
}
}  // namespace

glm::vec3 RigidBody::velocity() const {
  Reach r = reach(*this);
  return r ? r.w->velocity(r.id) : glm::vec3(0.0f);
}

void RigidBody::set_velocity(glm::vec3 v) {
  if (Reach r = reach(*this)) r.w->set_velocity(r.id, v);
}

glm::vec3 RigidBody::angular_velocity() const {
  Reach r = reach(*this);
  return r ? r.w->angular_velocity(r.id) : glm::vec3(0.0f);
}

void RigidBody::set_angular_velocity(glm::vec3 w) {
  if (Reach r = reach(*this)) r.w->set_angular_velocity(r.id, w);
}

glm::vec3 RigidBody::center_of_mass() const {
  Reach r = reach(*this);
  return r ? r.w->center_of_mass(r.id) : com_;
}

void RigidBody::set_center_of_mass(glm::vec3 local) {
  if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) return;
  // Stored before reach(), which may build the body right here: build_rigid passes com_ on only
  // when com_set_ is true.
  com_set_ = true;
  com_ = local;
  if (Reach r = reach(*this)) r.w->set_center_of_mass(r.id, local);
}

void RigidBody::set_drag(float d) {
  if (!std::isfinite(d)) return;
  // The clamped value is what gets stored, so 3 becomes 1 and a rebuilt body starts with the same
  // damping.
  drag = std::clamp(d, 0.0f, 1.0f);
  if (Reach r = reach(*this)) r.w->set_linear_damping(r.id, drag);
}

void RigidBody::set_kinematic(bool on) {
  if (is_kinematic == on) return;
  is_kinematic = on;
  PhysicsService* s = service_of(*this);
  if (s && is_live()) {
    // The flag is already set, so a body made here starts in the right mode; for one that existed,
    // kinematic_changed() switches it.
    s->body_now(*this);
    s->kinematic_changed(*this);
  }
}

void RigidBody::set_use_gravity(bool on) {
  use_gravity = on;
  if (Reach r = reach(*this)) r.w->set_gravity_enabled(r.id, on);
}

void RigidBody::add_force(glm::vec3 f, ForceMode mode) {
  Reach r = reach(*this);
  if (!r) return;
  switch (mode) {
    case ForceMode::force:
      r.w->add_force(r.id, f);
      break;
    case ForceMode::acceleration:
      r.w->add_acceleration(r.id, f);
      break;
    case ForceMode::impulse: {
      // The impulse goes in as a velocity change: 10 newton-seconds on 2 kg add 5 metres per
      // second. The check avoids dividing by a zero mass.
      const float m = r.w->mass(r.id);
      if (m > 0) r.w->add_velocity_change(r.id, f / m);
      break;
    }
    case ForceMode::velocity_change:
      r.w->add_velocity_change(r.id, f);
      break;
  }
}

void RigidBody::add_torque(glm::vec3 t, ForceMode mode) {
  Reach r = reach(*this);
  if (!r) return;
  switch (mode) {
    case ForceMode::force:
      r.w->add_torque(r.id, t);
      break;
    // Without the inertia at hand, a torque taken as acceleration or impulse acts as a
    // change of angular velocity over the next step or at once.
    case ForceMode::acceleration:
      r.w->add_angular_velocity_change(r.id, t * GameTime::kFixedStep);
      break;
    case ForceMode::impulse:
    case ForceMode::velocity_change:
      r.w->add_angular_velocity_change(r.id, t);
      break;
  }
}

// With no service, or when the component is not live, only the object moves, and a body built
// later starts from there.
void RigidBody::move_to(glm::vec3 position, glm::quat rotation) {
  PhysicsService* s = service_of(*this);
  if (s && is_live()) {
    s->teleport(*this, position, rotation);
  } else {
    object().set_world_position(position);
    object().set_world_rotation(rotation);
  }
}

bool RigidBody::is_sleeping() const {
  PhysicsService* s = service_of(*this);
  return s && s->bodies().is_sleeping(s->body_of(*this));
}

void RigidBody::wake() {
  if (Reach r = reach(*this)) r.w->wake(r.id);
}

void RigidBody::on_enable() {
  if (PhysicsService* s = service_of(*this)) s->enlist(*this);
}
void RigidBody::on_disable() {
  if (PhysicsService* s = service_of(*this)) s->delist(*this);
}
void RigidBody::on_destroy() {
  if (PhysicsService* s = service_of(*this)) s->delist(*this);
  // From here on enlist() refuses the component and owner_of() passes over it.
  gone_ = true;
}

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.field("mass", &RigidBody::mass)
      .field("drag", &RigidBody::drag)
      .field("angular_drag", &RigidBody::angular_drag)
      .field("is_kinematic", &RigidBody::is_kinematic)
      .field("use_gravity", &RigidBody::use_gravity)
      .no_steps();
}
ENG_COMPONENT(RigidBody);

// --- colliders ---

void Collider::on_enable() {
  if (PhysicsService* s = service_of(*this)) s->enlist(*this);
}
void Collider::on_disable() {
  if (PhysicsService* s = service_of(*this)) s->delist(*this);
}
void Collider::on_destroy() {
  if (PhysicsService* s = service_of(*this)) s->delist(*this);
  gone_ = true;
}

// The offset keeps the sign of the scale, so a mirrored object has its box on the opposite side
// while the extents stay positive. The part's rotation is left at its default; build_rigid sets it
// for boxes that join a compound.
BoxPart BoxCollider::part(const glm::vec3& scale) const {
  BoxPart p;
  p.half_extents = half_of(size, scale);
  p.offset = center * scale;
  return p;
}

bool BoxCollider::shape(const glm::vec3& scale, ShapeSettings& out) const {
  BoxPart p = part(scale);
  // A plain box sits at the frame's origin, so an off-centre one becomes a compound of one part:
  // centre (0, 1, 0) at scale 2 gives offset (0, 2, 0).
  if (p.offset == glm::vec3(0.0f)) {
    out.kind = ShapeKind::box;
    out.half_extents = p.half_extents;
  } else {
    out.kind = ShapeKind::compound;
    out.parts = {p};
  }
  return true;
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  describe_common(t);
  t.field("size", &BoxCollider::size).field("center", &BoxCollider::center).no_steps();
}
ENG_COMPONENT(BoxCollider);

// Returns an empty string on success, else a message. Keys left out get the defaults of
// ColliderBox, not the old values of v; after an error v may hold the keys read so far.
std::string Codec<ColliderBox>::read(const Json& j, ColliderBox& v, LoadContext&) {
  if (!j.is_object())
    return "expected a box {\"center\": [x,y,z], \"size\": [x,y,z], \"rotation\": [x,y,z]}";
  v = ColliderBox{};
  for (auto& [k, val] : j.items()) {
    glm::vec3* dst = k == "center"     ? &v.center
                     : k == "size"     ? &v.size
                     : k == "rotation" ? &v.rotation
                                       : nullptr;
    if (!dst) return "unknown box key \"" + k + "\"";
    std::string e = read_floats<3>(val, &dst->x, "a list of 3 numbers");
    if (!e.empty()) return k + ": " + e;
  }
  return {};
}

Json Codec<ColliderBox>::write(const ColliderBox& v) {
  return Json{{"center", {v.center.x, v.center.y, v.center.z}},
              {"size", {v.size.x, v.size.y, v.size.z}},
              {"rotation", {v.rotation.x, v.rotation.y, v.rotation.z}}};
}

namespace {

// A flat strip `width` wide along a path, as the road strips are drawn.
void add_strip(const std::vector<glm::vec3>& in, float width, std::vector<glm::vec3>& v,
               std::vector<uint32_t>& idx) {
  std::vector<glm::vec3> path;
  for (const glm::vec3& p : in) {
    if (!path.empty()) {
      // Only ground distance counts, so a point straight above the last one is dropped too: the
      // direction below is flattened to y = 0, and a zero vector cannot be normalized.
      const glm::vec2 d(p.x - path.back().x, p.z - path.back().z);
      if (glm::dot(d, d) < 1e-10f) continue;  // a repeated point has no direction
    }
    path.push_back(p);
  }
  // Written as !(width > 0) so that NaN is refused along with zero and negative widths.
  if (path.size() < 2 || !(width > 0)) return;
  const auto base = static_cast<uint32_t>(v.size());
  const float half = width * 0.5f;
  for (size_t i = 0; i < path.size(); ++i) {
    // Inner points take the direction from the point before to the point after, so the two
    // segments at a bend share one edge; the ends use their single segment.
    glm::vec3 dir = path[std::min(i + 1, path.size() - 1)] - path[i == 0 ? 0 : i - 1];
    dir.y = 0;
    dir = glm::normalize(dir);
    // A quarter turn in the ground plane: heading (1, 0, 0) gives side (0, 0, 1), so a width of 8
    // puts the edges 4 to either side in z.
    const glm::vec3 side(-dir.z, 0, dir.x);
    v.push_back(path[i] - side * half);
    v.push_back(path[i] + side * half);
  }
  for (uint32_t i = 0; i + 1 < path.size(); ++i) {
    // Each path point owns two vertices. With base 0 and i = 1 the triangles are (2, 4, 5) and (2,
    // 5, 3).
    const uint32_t l0 = base + 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
    for (uint32_t k : {l0, l1, r1, l0, r1, r0}) idx.push_back(k);
  }
}

void add_box(const ColliderBox& b, std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) {
  const auto base = static_cast<uint32_t>(v.size());
  const glm::quat q(glm::radians(b.rotation));
  const glm::vec3 h = glm::abs(b.size) * 0.5f;
  for (int i = 0; i < 8; ++i) {
    // Bit 0 of i picks the side in x, bit 1 in y and bit 2 in z, so corner 5 is (+x, -y, +z). The
    // box turns about its own centre.
    const glm::vec3 c((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    v.push_back(b.center + q * c);
  }
  // Two triangles for each face of the cube whose corners are numbered by their bits.
  static const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces)
    for (uint32_t k : {f[0], f[1], f[2], f[0], f[2], f[3]}) idx.push_back(base + k);
}

}  // namespace

// On false the output may be partly filled, so callers must not use it.
bool MeshCollider::shape(const glm::vec3& scale, ShapeSettings& out) const {
  out.kind = ShapeKind::mesh;
  out.vertices.clear();
  out.indices.clear();
  const std::vector<glm::vec3>* path = &points;
  float w = width;
  if (points.empty())
    if (const RoadStrip* road = object().get<RoadStrip>()) {
      // The road's width comes with its points; the collider's own width has no effect then.
      path = &road->points;
      w = road->width;
    }
  add_strip(*path, w, out.vertices, out.indices);
  for (const ColliderBox& b : boxes) add_box(b, out.vertices, out.indices);
  if (triangles.size() % 3 != 0) {
    log_problem("MeshCollider on " + object().path() + ": triangles need three indices each");
    return false;
  }
  // Raw indices count from the start of `vertices`, which lands behind the strip and box vertices:
  // after one box with 8 corners, index 2 becomes 10.
  const auto base = static_cast<uint32_t>(out.vertices.size());
  for (int i : triangles) {
    if (i < 0 || static_cast<size_t>(i) >= vertices.size()) {
      log_problem("MeshCollider on " + object().path() + ": triangle index " + std::to_string(i) +
                  " has no vertex");
      return false;
    }
    out.indices.push_back(base + static_cast<uint32_t>(i));
  }
  out.vertices.insert(out.vertices.end(), vertices.begin(), vertices.end());
  if (out.indices.empty()) {
    log_problem("MeshCollider on " + object().path() + " has no triangles");
    return false;
  }
  // Scaling comes last and covers all vertices, so strip width and box sizes grow with the object,
  // and a turned box under uneven scale is sheared.
  for (glm::vec3& p : out.vertices) p *= scale;
  return true;
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  describe_common(t);
  t.field("points", &MeshCollider::points)
      .field("width", &MeshCollider::width)
      .field("boxes", &MeshCollider::boxes)
      .field("vertices", &MeshCollider::vertices)
      .field("triangles", &MeshCollider::triangles)
      .no_steps();
}
ENG_COMPONENT(MeshCollider);

// --- Wheel ---

void Wheel::push() const {
  PhysicsService* s = service_of(*this);
  if (!s) return;
  VehicleId v = s->vehicle_of(*this);
  if (!v) return;
  s->bodies().set_motor_torque(v, index_, motor_);
  s->bodies().set_brake_torque(v, index_, brake_);
  s->bodies().set_steer_angle(v, index_, steer_);
}

void Wheel::set_motor_torque(float nm) {
  if (!std::isfinite(nm)) return;
  motor_ = nm;
  // Without a link the value waits in motor_ until the wheel joins a vehicle.
  if (link_) push();
}

void Wheel::set_brake_torque(float nm) {
  if (!std::isfinite(nm)) return;
  brake_ = std::max(0.0f, nm);
  if (link_) push();
}

void Wheel::set_steer_angle(float degrees) {
  if (!std::isfinite(degrees)) return;
  steer_ = degrees;
  if (link_) push();
}

bool Wheel::is_grounded() const {
  PhysicsService* s = service_of(*this);
  if (!s || !is_live()) return false;
  VehicleId v = s->vehicle_of(*this);
  return v && s->bodies().is_grounded(v, index_);
}

void Wheel::on_enable() {
  if (PhysicsService* s = service_of(*this)) s->enlist(*this);
}
void Wheel::on_disable() {
  if (PhysicsService* s = service_of(*this)) s->delist(*this);
}
void Wheel::on_destroy() {
  if (PhysicsService* s = service_of(*this)) s->delist(*this);
  gone_ = true;
}

void Wheel::describe(TypeBuilder<Wheel>& t) {
  t.field("radius", &Wheel::radius)
      .field("suspension_distance", &Wheel::suspension_distance)
      .field("max_travel", &Wheel::max_travel)
      .field("steers", &Wheel::steers)
      .field("drives", &Wheel::drives)
      .field("suspension_stiffness", &Wheel::suspension_stiffness)
      .field("compression_damping", &Wheel::compression_damping)
      .field("relaxation_damping", &Wheel::relaxation_damping)
      .field("max_suspension_force", &Wheel::max_suspension_force)
      .field("tyre_friction", &Wheel::tyre_friction)
      .field("roll_influence", &Wheel::roll_influence)
      .field("bump_stop", &Wheel::bump_stop)
      .field("visual", &Wheel::visual)
      .no_steps();
}
ENG_COMPONENT(Wheel);

template struct FieldCodec<ColliderBox>;

}  // namespace eng
