#pragma once
// Scene objects: name, tag, active flag, hierarchy, transform and components.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace eng {

class World;

class Object {
 public:
  Object(World& world, ObjectId id, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  // Path of names from the top of the scene, "Place_3/site_canvas/but".
  std::string path() const;

  // Show / hide. Hiding a parent hides the children in the hierarchy.
  void set_active(bool on);
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_ && !destroyed_; }
  bool destroyed() const { return destroyed_; }
  // Survives scene loads (applies to the top object of its hierarchy).
  void keep_across_scenes();
  bool kept_across_scenes() const;

  // Hierarchy. A parent owns its children: destroying it destroys them.
  Object* parent() const;
  void set_parent(Object* parent, bool keep_world_pose = false);
  const std::vector<ObjectId>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  Object* child(size_t i) const;
  // Direct child by name, or a path of names below this object ("a/b/c").
  Object* find_child(std::string_view path) const;
  Object* root();

  // Transform: local values relative to the parent.
  const glm::vec3& local_position() const { return pos_; }
  const glm::quat& local_rotation() const { return rot_; }
  const glm::vec3& local_scale() const { return scale_; }
  void set_local_position(const glm::vec3& p) { pos_ = p; }
  void set_local_rotation(const glm::quat& r) { rot_ = r; }
  void set_local_scale(const glm::vec3& s) { scale_ = s; }
  void set_local_euler(const glm::vec3& degrees);
  glm::vec3 local_euler() const;
  glm::mat4 local_matrix() const;
  glm::mat4 world_matrix() const;
  glm::vec3 world_position() const;
  glm::quat world_rotation() const;
  glm::vec3 world_scale() const;
  void set_world_position(const glm::vec3& p);
  void set_world_rotation(const glm::quat& r);
  // Unit directions in world space; forward is +Z, right +X, up +Y.
  glm::vec3 forward() const;
  glm::vec3 right() const;
  glm::vec3 up() const;
  // World direction into this object's own frame (rotation only).
  glm::vec3 to_local_direction(const glm::vec3& world_dir) const;
  // Turns the object so its forward axis points at a world point.
  void look_at(const glm::vec3& target, const glm::vec3& world_up = {0, 1, 0});

  // Components.
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* get_in_children() const;
  template <class T>
  void get_all_in_children(std::vector<T*>& out, bool include_inactive = false) const;
  template <class T, class... A>
  T* add(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  // By registered type name, as scene files and the driver name them.
  Component* get_by_type_name(std::string_view type_name) const;
  Component* add_by_type_name(std::string_view type_name);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  void attach(std::unique_ptr<Component> c);
  void refresh_active(bool parent_active);

  World* world_;
  ObjectId id_;
  std::string name_;
  std::string tag_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroyed_ = false;
  bool persistent_ = false;
  uint64_t created_seq_ = 0;
  ObjectId parent_;
  std::vector<ObjectId> children_;
  glm::vec3 pos_{0.0f};
  glm::quat rot_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale_{1.0f};
  std::vector<std::unique_ptr<Component>> components_;
};

// A reference to a component on an object that may go away.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const T* c) : id_(c ? c->object_id() : ObjectId{}) {}  // NOLINT
  explicit Ref(ObjectId id) : id_(id) {}
  T* get() const {
    Object* o = resolve(id_);
    return o ? o->get<T>() : nullptr;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  Object* object() const { return resolve(id_); }
  ObjectId id() const { return id_; }

 private:
  ObjectId id_;
};

template <class T>
T* Object::get_in_children() const {
  if (auto* t = get<T>(); t && active_in_hierarchy()) return t;
  for (ObjectId c : children_)
    if (Object* o = resolve(c))
      if (auto* t = o->get_in_children<T>()) return t;
  return nullptr;
}

template <class T>
void Object::get_all_in_children(std::vector<T*>& out, bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy()) return;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (ObjectId c : children_)
    if (Object* o = resolve(c)) o->get_all_in_children(out, include_inactive);
}

}  // namespace eng
