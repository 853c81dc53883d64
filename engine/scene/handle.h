#pragma once
// Checked handles: the way to refer to an object across frames.
#include <cstdint>
#include <functional>

namespace eng {

class Object;

// Index plus generation; index 0 means "no object". A destroyed object's id is
// simply stale: it never resolves again, so nothing can dangle.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const ObjectId&) const = default;
};

// Resolves an id against the current world; nullptr when missing or destroyed.
Object* resolve(ObjectId id);

// A reference to an object that may go away. Raw pointers live within one call;
// fields that outlive a call hold one of these.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(ObjectId id) : id_(id) {}  // NOLINT: implicit on purpose
  ObjRef(const Object* o);          // NOLINT
  Object* get() const { return resolve(id_); }
  Object* operator->() const { return get(); }
  Object& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  bool operator==(const ObjRef& o) const { return id_ == o.id_; }

 private:
  ObjectId id_;
};

}  // namespace eng

template <>
struct std::hash<eng::ObjectId> {
  size_t operator()(const eng::ObjectId& id) const noexcept {
    // 64 bits on every target: size_t has only 32 in the browser build.
    return std::hash<uint64_t>{}((static_cast<uint64_t>(id.generation) << 32) ^ id.index);
  }
};
