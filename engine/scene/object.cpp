/*
 * Implements a scene object's identity, activity, place in the hierarchy, transform and component
 * list, plus the component calls that depend on the owner. Parents and children are linked by
 * ObjectId and looked up through the World at each use, so a link whose lookup gives nothing is
 * skipped or ends the walk. Only local transforms are stored; world values are computed up the
 * parent chain on request. Activity changes run down the tree through refresh_active, while attach
 * and set_enabled send wake and enable steps for a single component. The flags woke_ and
 * enable_sent_ keep those steps from being sent twice.
 */
#include "engine/scene/object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <typeinfo>

#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace eng {

// Looks the id up in the current World, so the result is null when no World is current or the id
// is empty.
Object* resolve(ObjectId id) {
  World* w = World::current();
  return (w && id) ? w->get(id) : nullptr;
}

ObjRef::ObjRef(const Object* o) : id_(o ? o->id() : ObjectId{}) {}

ObjectId Component::object_id() const {
  return owner_ ? owner_->id() : ObjectId{};
}
World& Component::world() const {
  return owner_->world();
}
std::string_view Component::type_name() const {
  return type_ ? std::string_view(type_->name) : "";
}

bool Component::is_live() const {
  return enabled_ && owner_ && owner_->active_in_hierarchy();
}

// On an inactive or destroyed owner only the flag changes and no callback runs. Otherwise on_wake
// comes before the first on_enable, and on_disable is sent only to a component that was sent
// on_enable.
void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  owner_->world().hierarchy_changed();
  if (!owner_->active_in_hierarchy() || owner_->destroyed()) return;
  if (on) {
    if (!woke_) {
      woke_ = true;
      on_wake();
    }
    // Tests enabled_ again because on_wake may have switched this component off.
    if (!enable_sent_ && enabled_) {
      enable_sent_ = true;
      on_enable();
    }
  } else if (enable_sent_) {
    enable_sent_ = false;
    on_disable();
  }
}

void Component::start_sequence(Sequence seq) {
  owner_->world().start_sequence(object_id(), std::move(seq));
}

Object::Object(World& world, ObjectId id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)) {
  created_seq_ = world.next_creation_seq();
}

Object::~Object() = default;

void Object::set_name(std::string name) {
  if (name == name_) return;
  // The old name is kept so that rename gets both: the object already carries the new one, the
  // argument the former.
  std::string old = std::move(name_);
  name_ = std::move(name);
  world_->rename(*this, old);
}

void Object::set_tag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  world_->retag(*this, old);
}

std::string Object::path() const {
  std::string p = name_;
  for (Object* o = parent(); o; o = o->parent()) p = o->name() + "/" + p;
  return p;
}

void Object::set_active(bool on) {
  if (destroyed_) return;
  if (active_self_ == on) return;
  active_self_ = on;
  Object* p = parent();
  // A top object has no parent to hide it, so it counts as being under an active one.
  refresh_active(p ? p->active_in_hierarchy_ : true);
}

// Recomputes active-in-hierarchy below this object and sends enable / disable steps.
void Object::refresh_active(bool parent_active) {
  bool now = parent_active && active_self_;
  bool was = active_in_hierarchy_;
  active_in_hierarchy_ = now;
  if (was != now) world_->hierarchy_changed();
  // The flag is cleared before the callback, so a nested change cannot send on_disable a second
  // time. An object already hidden by its own flag has was == now == false when its parent hides,
  // and gets nothing.
  if (was && !now) {
    for (auto& c : components_)
      if (c->enable_sent_) {
        c->enable_sent_ = false;
        c->on_disable();
      }
  }
  if (!was && now) world_->wake_tree(*this);
  // Goes by index and rereads the size, since callbacks may change the child list during the walk.
  for (size_t i = 0; i < children_.size(); ++i)
    if (Object* ch = world_->get(children_[i])) ch->refresh_active(now);
}

void Object::keep_across_scenes() {
  // The mark sits on the top object at the time of the call; an object later moved under another
  // root answers by that root's mark.
  Object* r = root();
  r->persistent_ = true;
}

bool Object::kept_across_scenes() const {
  const Object* o = this;
  while (o->parent()) o = o->parent();
  return o->persistent_;
}

Object* Object::parent() const {
  return parent_ ? world_->get(parent_) : nullptr;
}

Object* Object::root() {
  Object* o = this;
  while (Object* p = o->parent()) o = p;
  return o;
}

Object* Object::child(size_t i) const {
  return i < children_.size() ? world_->get(children_[i]) : nullptr;
}

// Empty parts and "." are skipped, so "a//./b" finds the same object as "a/b", and an empty path
// gives this object itself. Among children of equal name the first in order is taken, with no
// return to try the next if a deeper part fails.
Object* Object::find_child(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const Object* next = nullptr;
    for (ObjectId c : cur->children_) {
      Object* o = world_->get(c);
      if (o && o->name_ == part) {
        next = o;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Object*>(cur);
}

void Object::set_parent(Object* p, bool keep_world_pose) {
  if (p == parent() || p == this) return;
  // Walking up from the new parent must not meet this object, or the parent chain would become an
  // endless loop.
  for (Object* a = p; a; a = a->parent())
    if (a == this) {
      log_problem("set_parent: " + name_ + " cannot be placed under its own child");
      return;
    }
  // Read before the links change, since afterwards both would be computed through the new parent.
  // Scale is not carried over.
  glm::vec3 wp = world_position();
  glm::quat wr = world_rotation();
  if (Object* old = parent()) {
    auto& v = old->children_;
    v.erase(std::remove(v.begin(), v.end(), id_), v.end());
  }
  parent_ = p ? p->id() : ObjectId{};
  if (p) p->children_.push_back(id_);
  world_->set_root(id_, p == nullptr);
  if (keep_world_pose) {
    set_world_position(wp);
    set_world_rotation(wr);
  }
  refresh_active(p ? p->active_in_hierarchy_ : true);
  world_->hierarchy_changed();
}

void Object::set_local_euler(const glm::vec3& d) {
  rot_ = glm::quat(glm::radians(d));
}
glm::vec3 Object::local_euler() const {
  return glm::degrees(glm::eulerAngles(rot_));
}

glm::mat4 Object::local_matrix() const {
  // Applied to a point from right to left: scale, then rotation, then translation.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), pos_);
  m *= glm::mat4_cast(rot_);
  return glm::scale(m, scale_);
}

glm::mat4 Object::world_matrix() const {
  Object* p = parent();
  return p ? p->world_matrix() * local_matrix() : local_matrix();
}

glm::vec3 Object::world_position() const {
  Object* p = parent();
  return p ? glm::vec3(p->world_matrix() * glm::vec4(pos_, 1.0f)) : pos_;
}

glm::quat Object::world_rotation() const {
  Object* p = parent();
  return p ? p->world_rotation() * rot_ : rot_;
}

// Multiplies the scales axis by axis and ignores rotation: a parent of (2,1,1) over a child of
// (3,1,1) gives (6,1,1), however the child is turned.
glm::vec3 Object::world_scale() const {
  Object* p = parent();
  return p ? p->world_scale() * scale_ : scale_;
}

void Object::set_world_position(const glm::vec3& wp) {
  Object* p = parent();
  pos_ = p ? glm::vec3(glm::inverse(p->world_matrix()) * glm::vec4(wp, 1.0f)) : wp;
}

void Object::set_world_rotation(const glm::quat& r) {
  Object* p = parent();
  // World rotation is parent * local, so the local part is the parent's inverse times the wanted
  // rotation.
  rot_ = p ? glm::inverse(p->world_rotation()) * r : r;
}

glm::vec3 Object::forward() const {
  return world_rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Object::right() const {
  return world_rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Object::up() const {
  return world_rotation() * glm::vec3(0, 1, 0);
}

glm::vec3 Object::to_local_direction(const glm::vec3& d) const {
  return glm::inverse(world_rotation()) * d;
}

void Object::look_at(const glm::vec3& target, const glm::vec3& world_up) {
  glm::vec3 dir = target - world_position();
  // Compares the squared length: a target closer than about 1e-6 units gives no usable direction,
  // and the rotation stays as it was.
  if (glm::dot(dir, dir) < 1e-12f) return;
  dir = glm::normalize(dir);
  glm::vec3 up = world_up;
  // An up vector within about 0.8 degrees of the view line cannot fix the roll, so looking
  // straight up or down with the default up uses +Z instead.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  // quatLookAtLH points +Z along dir, which is our forward.
  set_world_rotation(glm::quatLookAtLH(dir, up));
}

// Compares the registered name exactly, unlike get<T>(), which also accepts classes derived from
// T.
Component* Object::get_by_type_name(std::string_view type_name) const {
  for (auto& c : components_)
    if (c->type_ && c->type_->name == type_name) return c.get();
  return nullptr;
}

Component* Object::add_by_type_name(std::string_view type_name) {
  const ComponentType* t = find_component_type(type_name);
  if (!t) return nullptr;
  auto c = t->make();
  Component* raw = c.get();
  attach(std::move(c));
  return raw;
}

void Object::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component& added = *c;
  // The lookup uses the object's dynamic type, so a component added through add<T>() gets its type
  // entry here.
  if (!c->type_) c->type_ = find_component_type(typeid(added));
  Component* raw = c.get();
  components_.push_back(std::move(c));
  world_->hierarchy_changed();
  // By now the owner is set and the component is in the list, so on_wake can use both. While the
  // world is building, or if it does not find this object by id, no callbacks are sent from here.
  if (active_in_hierarchy() && world_->get(id_) && !world_->building()) {
    raw->woke_ = true;
    raw->on_wake();
    if (raw->enabled_ && !raw->enable_sent_) {
      raw->enable_sent_ = true;
      raw->on_enable();
    }
  }
}

}  // namespace eng
