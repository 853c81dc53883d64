#pragma once
// The registry of component types: their names, fields and public operations, so
// that scene files can set fields, buttons can call operations, and the driver can
// read both.
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/object.h"

namespace eng {

// Ordered, so that components attach and wake in the order a file lists them.
using Json = nlohmann::ordered_json;
class LoadContext;

// A template (a prepared object tree in data/templates) named by a field.
struct TemplateRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const TemplateRef&) const = default;
};

// How a field's value is read from and written to JSON. Specialise for new types.
// read() returns an error text, empty on success.
template <class T, class Enable = void>
struct Codec;

struct FieldInfo {
  std::string name;
  bool shared = false;  // class-wide: one value for the process
  std::function<std::string(Component*, const Json&, LoadContext&)> read;
  std::function<Json(const Component*)> write;
};

struct OpInfo {
  std::string name;
  size_t arity = 0;
  // Calls the operation with JSON arguments; returns an error text, empty on success.
  std::function<std::string(Component*, const Json& args)> call;
};

// Fields named prefix + key for the keys that `accepts` takes: one per row of a data
// table, so that a new row needs no new member. `make` builds the field of one key.
struct KeyedFields {
  std::string prefix;
  std::function<bool(std::string_view key)> accepts;
  std::function<FieldInfo(const std::string& key)> make;
};

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  std::vector<KeyedFields> keyed;
  std::vector<OpInfo> ops;
  bool steps = true;  // false: the frame loop never calls its step hooks
  // A field by name: the fixed ones first, then the keyed ones.
  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;

 private:
  mutable std::map<std::string, FieldInfo, std::less<>> keyed_made_;  // built on first use
};

// All registered types, by name.
const std::map<std::string, ComponentType, std::less<>>& component_types();
const ComponentType* find_component_type(std::string_view name);
const ComponentType* find_component_type(const std::type_info& t);
ComponentType& register_component_type(ComponentType t, const std::type_info& cls);

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) {}

  // An instance field, set by scene files and read by the driver.
  template <class F>
  TypeBuilder& field(const char* name, F C::*member) {
    FieldInfo f;
    f.name = name;
    f.read = [member](Component* c, const Json& j, LoadContext& ctx) {
      return Codec<F>::read(j, static_cast<C*>(c)->*member, ctx);
    };
    f.write = [member](const Component* c) {
      return Codec<F>::write(static_cast<const C*>(c)->*member);
    };
    t_.fields.push_back(std::move(f));
    return *this;
  }
  // A class-wide value: one copy for the process.
  template <class F>
  TypeBuilder& shared(const char* name, F* value) {
    FieldInfo f;
    f.name = name;
    f.shared = true;
    f.read = [value](Component*, const Json& j, LoadContext& ctx) {
      return Codec<F>::read(j, *value, ctx);
    };
    f.write = [value](const Component*) { return Codec<F>::write(*value); };
    t_.fields.push_back(std::move(f));
    return *this;
  }
  // Fields prefix + key, for every key that `accepts` takes, kept by key in a map member.
  template <class F>
  TypeBuilder& keyed_fields(const char* prefix, std::map<std::string, F, std::less<>> C::*member,
                            bool (*accepts)(std::string_view key)) {
    KeyedFields k;
    k.prefix = prefix;
    k.accepts = accepts;
    k.make = [name = std::string(prefix), member](const std::string& key) {
      FieldInfo f;
      f.name = name + key;
      f.read = [member, key](Component* c, const Json& j, LoadContext& ctx) {
        return Codec<F>::read(j, (static_cast<C*>(c)->*member)[key], ctx);
      };
      f.write = [member, key](const Component* c) {
        const auto& m = static_cast<const C*>(c)->*member;
        auto it = m.find(key);
        return it == m.end() ? Codec<F>::write(F{}) : Codec<F>::write(it->second);
      };
      return f;
    };
    t_.keyed.push_back(std::move(k));
    return *this;
  }
  // A public operation that buttons and the driver may call.
  template <class R, class... A>
  TypeBuilder& op(const char* name, R (C::*fn)(A...)) {
    OpInfo o;
    o.name = name;
    o.arity = sizeof...(A);
    o.call = [fn](Component* c, const Json& args) -> std::string {
      return invoke(static_cast<C*>(c), fn, args, std::index_sequence_for<A...>{});
    };
    t_.ops.push_back(std::move(o));
    return *this;
  }
  // Marks an engine widget type that never needs frame steps.
  TypeBuilder& no_steps() {
    t_.steps = false;
    return *this;
  }

 private:
  template <class R, class... A, size_t... I>
  static std::string invoke(C* c, R (C::*fn)(A...), const Json& args, std::index_sequence<I...>);
  ComponentType& t_;
};

// Calls a public operation by the names of a component type and of the operation, as a
// scene binding would. Missing: no such component on the object, or no such operation.
enum class CallResult { Done, Missing, Failed };
CallResult call_operation(Object* o, std::string_view component, std::string_view op,
                          const Json& args, std::string* error = nullptr);

// The one line for a call from one part of the game to another that found nothing to take
// it: "<caller>: no <what> on "<object>"".
void log_unreached(std::string_view caller, std::string_view what, std::string_view object);
// call_operation, logging a call that found nothing (log_unreached's line) or failed
// ("<caller>: <component>.<op>: <error>"). True when the operation ran.
bool call_logged(Object* o, std::string_view component, std::string_view op, const Json& args,
                 std::string_view caller);

// Registers C under its name; C provides `static void describe(TypeBuilder<C>&)`.
template <class C>
bool register_component(const char* name) {
  ComponentType t;
  t.name = name;
  t.make = [] { return std::make_unique<C>(); };
  ComponentType& reg = register_component_type(std::move(t), typeid(C));
  TypeBuilder<C> b(reg);
  C::describe(b);
  return true;
}

#define ENG_COMPONENT(Type) \
  [[maybe_unused]] static const bool eng_registered_##Type = ::eng::register_component<Type>(#Type)

// ---- codecs -------------------------------------------------------------------

std::string json_kind(const Json& j);

template <>
struct Codec<bool> {
  static std::string read(const Json& j, bool& v, LoadContext&) {
    if (j.is_boolean())
      v = j.get<bool>();
    else if (j.is_number_integer() && (j.get<int>() == 0 || j.get<int>() == 1))
      v = j.get<int>() == 1;
    else
      return "expected a boolean, got " + json_kind(j);
    return {};
  }
  static Json write(bool v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string read(const Json& j, T& v, LoadContext&) {
    if (!j.is_number_integer()) return "expected an integer, got " + json_kind(j);
    v = j.get<T>();
    return {};
  }
  static Json write(T v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string read(const Json& j, T& v, LoadContext&) {
    if (!j.is_number()) return "expected a number, got " + json_kind(j);
    v = j.get<T>();
    return {};
  }
  static Json write(T v) { return v; }
};

template <>
struct Codec<std::string> {
  static std::string read(const Json& j, std::string& v, LoadContext&) {
    if (!j.is_string()) return "expected a string, got " + json_kind(j);
    v = j.get<std::string>();
    return {};
  }
  static Json write(const std::string& v) { return v; }
};

template <int N>
std::string read_floats(const Json& j, float* out, const char* what) {
  if (!j.is_array() || j.size() != N) return std::string("expected ") + what;
  for (int i = 0; i < N; ++i) {
    if (!j[i].is_number()) return std::string("expected ") + what;
    out[i] = j[i].get<float>();
  }
  return {};
}

template <>
struct Codec<glm::vec2> {
  static std::string read(const Json& j, glm::vec2& v, LoadContext&) {
    return read_floats<2>(j, &v.x, "a list of 2 numbers");
  }
  static Json write(const glm::vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct Codec<glm::vec3> {
  static std::string read(const Json& j, glm::vec3& v, LoadContext&) {
    return read_floats<3>(j, &v.x, "a list of 3 numbers");
  }
  static Json write(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct Codec<glm::vec4> {
  static std::string read(const Json& j, glm::vec4& v, LoadContext&) {
    if (j.is_string()) return read_colour(j.get<std::string>(), v);
    return read_floats<4>(j, &v.x, "a list of 4 numbers or a colour \"#rrggbb[aa]\"");
  }
  static std::string read_colour(const std::string& s, glm::vec4& v);
  static Json write(const glm::vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are written as Euler angles in degrees [x, y, z].
template <>
struct Codec<glm::quat> {
  static std::string read(const Json& j, glm::quat& v, LoadContext&);
  static Json write(const glm::quat& v);
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
    if (!j.is_array()) return "expected a list, got " + json_kind(j);
    v.clear();
    v.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      v.emplace_back();
      std::string e = Codec<T>::read(j[i], v.back(), ctx);
      if (!e.empty()) return "entry " + std::to_string(i) + ": " + e;
    }
    return {};
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (const auto& x : v) a.push_back(Codec<T>::write(x));
    return a;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static std::string read(const Json& j, std::optional<T>& v, LoadContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return {};
    }
    v.emplace();
    return Codec<T>::read(j, *v, ctx);
  }
  static Json write(const std::optional<T>& v) { return v ? Codec<T>::write(*v) : Json(); }
};

// Object references: {"ref": "path"} in a scene, null for none.
std::string read_object_ref(const Json& j, ObjectId& out, LoadContext& ctx,
                            const ComponentType* must_carry);
Json write_object_ref(ObjectId id);

template <>
struct Codec<ObjRef> {
  static std::string read(const Json& j, ObjRef& v, LoadContext& ctx);
  static Json write(const ObjRef& v) { return write_object_ref(v.id()); }
};

template <class T>
struct Codec<Ref<T>> {
  static std::string read(const Json& j, Ref<T>& v, LoadContext& ctx);
  static Json write(const Ref<T>& v) { return write_object_ref(v.id()); }
};

template <>
struct Codec<TemplateRef> {
  static std::string read(const Json& j, TemplateRef& v, LoadContext& ctx);
  static Json write(const TemplateRef& v) { return v.name.empty() ? Json() : Json(v.name); }
};

// Reads values outside a scene load: references resolve at once in the world.
LoadContext& runtime_load_context();

// Component references check, once resolved, that the object carries a T.
bool object_carries(ObjectId id, const std::function<bool(Object&)>& test);
void defer_ref_check(LoadContext& ctx, ObjectId* target, std::function<bool(Object&)> test,
                     std::string what);
std::string read_ref_path(const Json& j, ObjectId& out, LoadContext& ctx);

template <class T>
std::string Codec<Ref<T>>::read(const Json& j, Ref<T>& v, LoadContext& ctx) {
  // The id is filled in when the scene's objects all exist.
  static_assert(sizeof(Ref<T>) == sizeof(ObjectId));
  auto* id = reinterpret_cast<ObjectId*>(&v);
  std::string e = read_ref_path(j, *id, ctx);
  if (!e.empty()) return e;
  if (!j.is_null())
    defer_ref_check(
        ctx, id, [](Object& o) { return o.get<T>() != nullptr; },
        "the object carries no such component");
  return {};
}

template <class C>
template <class R, class... A, size_t... I>
std::string TypeBuilder<C>::invoke(C* c, R (C::*fn)(A...), const Json& args,
                                   std::index_sequence<I...>) {
  if (!args.is_array() || args.size() != sizeof...(A))
    return "expects " + std::to_string(sizeof...(A)) + " argument(s)";
  std::tuple<std::decay_t<A>...> vals;
  std::string err;
  LoadContext& ctx = runtime_load_context();
  ((err.empty() ? (void)(err = Codec<std::decay_t<A>>::read(args[I], std::get<I>(vals), ctx))
                : (void)0),
   ...);
  if (!err.empty()) return err;
  (c->*fn)(std::get<I>(vals)...);
  return {};
}

}  // namespace eng
