#pragma once
// Behaviours attached to objects, and the lifecycle steps the frame loop calls.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/handle.h"

namespace eng {

class Object;
class World;
class Sequence;
struct ComponentType;

// What a contact-begin step is told about the other collider.
struct ContactInfo {
  ObjectId other;        // the object that carries the other collider
  std::string_view tag;  // that collider object's tag
};

// What a pointer press or release is told.
struct PointerInfo {
  int64_t pointer = -1;  // finger id, or -1 for the mouse
  float x = 0, y = 0;    // window pixels, origin top-left
};

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Lifecycle, called by the world in the documented frame order.
  virtual void on_wake() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_start() {}
  virtual void on_frame() {}
  virtual void on_fixed_step() {}
  virtual void on_late_step() {}
  virtual void on_contact_begin(const ContactInfo&) {}
  virtual void on_pointer_press(const PointerInfo&) {}
  virtual void on_pointer_release(const PointerInfo&) {}
  virtual void on_became_visible() {}
  virtual void on_became_invisible() {}
  virtual void on_app_pause(bool paused) {}
  virtual void on_app_quit() {}
  virtual void on_destroy() {}
  // Checks values set by the scene after loading (for --check-data): (field, problem).
  virtual void check_data(std::vector<std::pair<std::string, std::string>>& problems) const {}

  Object& object() const { return *owner_; }
  ObjectId object_id() const;
  World& world() const;
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled, on an object that is active in the hierarchy and not destroyed.
  bool is_live() const;
  const ComponentType* type() const { return type_; }
  std::string_view type_name() const;

  // Starts a timed sequence owned by this component's object: it runs to its first
  // wait at once and ends early when the object is destroyed.
  void start_sequence(Sequence seq);

 private:
  friend class Object;
  friend class World;
  Object* owner_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool woke_ = false;
  bool started_ = false;
  bool enable_sent_ = false;  // on_enable delivered and not yet balanced by on_disable
};

}  // namespace eng
