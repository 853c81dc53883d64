#pragma once
// The registry of component types: their names, fields and public operations, so
// that scene files can set fields, buttons can call operations, and the driver can
// read both.
//
// Fields and operations are kept type-erased: a plain function per field type and the
// bytes of the member pointer. Nothing here needs the JSON library itself, so that the
// .cpp that describes a component compiles quickly; code that reads or builds JSON
// values includes engine/scene/json.h.
#include <cstring>
#include <functional>
#include <glm/fwd.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/fwd.h"

namespace eng {

struct FieldInfo {
  std::string name;
  bool shared = false;  // class-wide: one value for the process
  // Sets the field of c from JSON; an error text, empty on success.
  std::string read(Component* c, const Json& j, LoadContext& ctx) const {
    return read_(*this, c, j, ctx);
  }
  // The field's value of c (any c, or none, for a class-wide value).
  Json write(const Component* c) const;

  std::string (*read_)(const FieldInfo&, Component*, const Json&, LoadContext&) = nullptr;
  void (*write_)(const FieldInfo&, const Component*, Json& out) = nullptr;
  alignas(std::max_align_t) unsigned char where_[16] = {};  // member pointer or address
  std::string key_;                                         // a keyed field's key in its map
};

struct OpInfo {
  std::string name;
  size_t arity = 0;
  // Calls the operation with JSON arguments; returns an error text, empty on success.
  std::string call(Component* c, const Json& args) const { return call_(c, fn_, args); }

  std::string (*call_)(Component*, const unsigned char* fn, const Json& args) = nullptr;
  alignas(std::max_align_t) unsigned char fn_[16] = {};  // member function pointer
};

// Fields named prefix + key for the keys that `accepts` takes: one per row of a data
// table, so that a new row needs no new member. A key's field is `field` with its name
// and key filled in.
struct KeyedFields {
  std::string prefix;
  bool (*accepts)(std::string_view key) = nullptr;
  FieldInfo field;
};

// What a component class does in the frame loop, beyond the lifecycle calls every one gets.
enum StepHook : uint8_t {
  kStartHook = 1,
  kFixedHook = 2,
  kFrameHook = 4,
  kLateHook = 8,
  kAppHooks = 16,  // pause and quit
};

struct ComponentType {
  std::string name;
  std::unique_ptr<Component> (*make)() = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<KeyedFields> keyed;
  std::vector<OpInfo> ops;
  bool steps = true;  // false: the frame loop never calls its step hooks
  // The step hooks the class overrides (StepHook bits): the frame loop visits a component
  // only in the passes its class takes part in. All of them for a class described by hand.
  uint8_t hooks = 0xff;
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
// A fresh entry for a type (replacing one of the same name), to be described.
ComponentType& begin_component_type(const char* name, std::unique_ptr<Component> (*make)(),
                                    const std::type_info& cls);
FieldInfo& add_field(ComponentType& t, const char* name, bool shared);
FieldInfo& add_keyed_fields(ComponentType& t, const char* prefix,
                            bool (*accepts)(std::string_view));
OpInfo& add_op(ComponentType& t, const char* name, size_t arity);

// ---- codecs -------------------------------------------------------------------
// Codec<T> (declared in fwd.h) reads and writes one type:
//   static std::string read(const Json& j, T& v, LoadContext& ctx);  // error text or empty
//   static Json write(const T& v);
// Fields reach it through FieldCodec<T>, which lists, optional values and component
// references build on. The codecs of the engine's own types are compiled once, in the
// engine; the .cpp that defines a Codec for a type of its own includes
// engine/scene/codec.h and instantiates it there: `template struct eng::FieldCodec<T>;`.

std::string json_kind(const Json& j);

template <>
struct Codec<bool> {
  static std::string read(const Json& j, bool& v, LoadContext&);
  static Json write(bool v);
};

// Numbers: integers take only JSON integers, floating-point types any number.
#define ENG_NUMBER_CODEC(T)                                     \
  template <>                                                   \
  struct Codec<T> {                                             \
    static std::string read(const Json& j, T& v, LoadContext&); \
    static Json write(T v);                                     \
  };
ENG_NUMBER_CODEC(char)
ENG_NUMBER_CODEC(signed char)
ENG_NUMBER_CODEC(unsigned char)
ENG_NUMBER_CODEC(short)
ENG_NUMBER_CODEC(unsigned short)
ENG_NUMBER_CODEC(int)
ENG_NUMBER_CODEC(unsigned int)
ENG_NUMBER_CODEC(long)
ENG_NUMBER_CODEC(unsigned long)
ENG_NUMBER_CODEC(long long)
ENG_NUMBER_CODEC(unsigned long long)
ENG_NUMBER_CODEC(float)
ENG_NUMBER_CODEC(double)
#undef ENG_NUMBER_CODEC

template <>
struct Codec<std::string> {
  static std::string read(const Json& j, std::string& v, LoadContext&);
  static Json write(const std::string& v);
};

// Reads exactly n numbers from a JSON list into out; an error "expected <what>" otherwise.
std::string read_floats(const Json& j, float* out, int n, const char* what);
template <int N>
std::string read_floats(const Json& j, float* out, const char* what) {
  return read_floats(j, out, N, what);
}

template <>
struct Codec<glm::vec2> {
  static std::string read(const Json& j, glm::vec2& v, LoadContext&);
  static Json write(const glm::vec2& v);
};
template <>
struct Codec<glm::vec3> {
  static std::string read(const Json& j, glm::vec3& v, LoadContext&);
  static Json write(const glm::vec3& v);
};
// A list of 4 numbers, or a colour "#rrggbb[aa]".
template <>
struct Codec<glm::vec4> {
  static std::string read(const Json& j, glm::vec4& v, LoadContext&);
  static std::string read_colour(const std::string& s, glm::vec4& v);
  static Json write(const glm::vec4& v);
};
// Rotations are written as Euler angles in degrees [x, y, z].
template <>
struct Codec<glm::quat> {
  static std::string read(const Json& j, glm::quat& v, LoadContext&);
  static Json write(const glm::quat& v);
};

// Object references: {"ref": "path"} in a scene, null for none.
Json write_object_ref(ObjectId id);
void write_object_ref(ObjectId id, Json& out);

template <>
struct Codec<ObjRef> {
  static std::string read(const Json& j, ObjRef& v, LoadContext& ctx);
  static Json write(const ObjRef& v);
};

template <>
struct Codec<TemplateRef> {
  static std::string read(const Json& j, TemplateRef& v, LoadContext& ctx);
  static Json write(const TemplateRef& v);
};

// Reads values outside a scene load: references resolve at once in the world.
LoadContext& runtime_load_context();

// Component references check, once resolved, that the object carries a T.
void defer_ref_check(LoadContext& ctx, ObjectId* target, std::function<bool(Object&)> test,
                     std::string what);
std::string read_ref_path(const Json& j, ObjectId& out, LoadContext& ctx);
// A reference to an object that must carry a component (carries tells).
std::string read_component_ref(const Json& j, ObjectId& out, LoadContext& ctx,
                               bool (*carries)(Object&));

// Small pieces of the JSON library, out of line, for the templates below.
bool json_is_null(const Json& j);
void json_set_null(Json& out);
// The number of entries of a list; an error text when j is no list.
std::string json_list_size(const Json& j, size_t& n);
const Json& json_entry(const Json& j, size_t i);
void json_set_list(Json& out);
Json& json_append(Json& list);  // a new null entry at the end
// An error text when args is not a list of n entries.
std::string json_check_args(const Json& args, size_t n);

// A field's codec, type-erased. Defined (engine/scene/codec.h) and instantiated once per
// type, apart from the kinds below, which build on their entries' codecs.
template <class T, class Enable = void>
struct FieldCodec {
  static std::string read(void* value, const Json& j, LoadContext& ctx);
  static void write(const void* value, Json& out);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string read(void* value, const Json& j, LoadContext& ctx) {
    auto& v = *static_cast<std::vector<T>*>(value);
    size_t n = 0;
    std::string e = json_list_size(j, n);
    if (!e.empty()) return e;
    v.clear();
    v.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      v.emplace_back();
      e = FieldCodec<T>::read(&v.back(), json_entry(j, i), ctx);
      if (!e.empty()) return "entry " + std::to_string(i) + ": " + e;
    }
    return {};
  }
  static void write(const void* value, Json& out) {
    json_set_list(out);
    for (const T& x : *static_cast<const std::vector<T>*>(value))
      FieldCodec<T>::write(&x, json_append(out));
  }
};

template <class T>
struct FieldCodec<std::optional<T>> {
  static std::string read(void* value, const Json& j, LoadContext& ctx) {
    auto& v = *static_cast<std::optional<T>*>(value);
    if (json_is_null(j)) {
      v.reset();
      return {};
    }
    v.emplace();
    return FieldCodec<T>::read(&*v, j, ctx);
  }
  static void write(const void* value, Json& out) {
    auto& v = *static_cast<const std::optional<T>*>(value);
    if (v)
      FieldCodec<T>::write(&*v, out);
    else
      json_set_null(out);
  }
};

namespace detail {
template <class T>
bool carries(Object& o) {
  return o.get<T>() != nullptr;
}
}  // namespace detail

template <class T>
struct FieldCodec<Ref<T>> {
  static std::string read(void* value, const Json& j, LoadContext& ctx) {
    // The id is filled in when the scene's objects all exist.
    static_assert(sizeof(Ref<T>) == sizeof(ObjectId));
    return read_component_ref(j, *static_cast<ObjectId*>(value), ctx, &detail::carries<T>);
  }
  static void write(const void* value, Json& out) {
    write_object_ref(static_cast<const Ref<T>*>(value)->id(), out);
  }
};

namespace detail {
template <class P>
P unpack(const unsigned char* bytes) {
  P p;
  std::memcpy(&p, bytes, sizeof p);
  return p;
}
template <class C, class F>
std::string read_member(const FieldInfo& f, Component* c, const Json& j, LoadContext& ctx) {
  return FieldCodec<F>::read(&(static_cast<C*>(c)->*unpack<F C::*>(f.where_)), j, ctx);
}
template <class C, class F>
void write_member(const FieldInfo& f, const Component* c, Json& out) {
  FieldCodec<F>::write(&(static_cast<const C*>(c)->*unpack<F C::*>(f.where_)), out);
}
template <class F>
std::string read_shared(const FieldInfo& f, Component*, const Json& j, LoadContext& ctx) {
  return FieldCodec<F>::read(unpack<F*>(f.where_), j, ctx);
}
template <class F>
void write_shared(const FieldInfo& f, const Component*, Json& out) {
  FieldCodec<F>::write(unpack<F*>(f.where_), out);
}
template <class C, class F>
using KeyedMap = std::map<std::string, F, std::less<>> C::*;
template <class C, class F>
std::string read_keyed(const FieldInfo& f, Component* c, const Json& j, LoadContext& ctx) {
  auto& m = static_cast<C*>(c)->*unpack<KeyedMap<C, F>>(f.where_);
  return FieldCodec<F>::read(&m[f.key_], j, ctx);
}
// A key the component holds no value for reads as the type's default.
template <class C, class F>
void write_keyed(const FieldInfo& f, const Component* c, Json& out) {
  const auto& m = static_cast<const C*>(c)->*unpack<KeyedMap<C, F>>(f.where_);
  auto it = m.find(f.key_);
  if (it != m.end()) return FieldCodec<F>::write(&it->second, out);
  const F none{};
  FieldCodec<F>::write(&none, out);
}
}  // namespace detail

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) {}

  // An instance field, set by scene files and read by the driver.
  template <class F>
  TypeBuilder& field(const char* name, F C::*member) {
    static_assert(sizeof member <= sizeof(FieldInfo::where_));
    FieldInfo& f = add_field(t_, name, false);
    std::memcpy(f.where_, &member, sizeof member);
    f.read_ = &detail::read_member<C, F>;
    f.write_ = &detail::write_member<C, F>;
    return *this;
  }
  // A class-wide value: one copy for the process.
  template <class F>
  TypeBuilder& shared(const char* name, F* value) {
    FieldInfo& f = add_field(t_, name, true);
    std::memcpy(f.where_, &value, sizeof value);
    f.read_ = &detail::read_shared<F>;
    f.write_ = &detail::write_shared<F>;
    return *this;
  }
  // Fields prefix + key, for every key that `accepts` takes, kept by key in a map member.
  template <class F>
  TypeBuilder& keyed_fields(const char* prefix, std::map<std::string, F, std::less<>> C::*member,
                            bool (*accepts)(std::string_view key)) {
    static_assert(sizeof member <= sizeof(FieldInfo::where_));
    FieldInfo& f = add_keyed_fields(t_, prefix, accepts);
    std::memcpy(f.where_, &member, sizeof member);
    f.read_ = &detail::read_keyed<C, F>;
    f.write_ = &detail::write_keyed<C, F>;
    return *this;
  }
  // A public operation that buttons and the driver may call.
  template <class R, class... A>
  TypeBuilder& op(const char* name, R (C::*fn)(A...)) {
    static_assert(sizeof fn <= sizeof(OpInfo::fn_));
    OpInfo& o = add_op(t_, name, sizeof...(A));
    std::memcpy(o.fn_, &fn, sizeof fn);
    o.call_ = &call<R, A...>;
    return *this;
  }
  // Marks an engine widget type that never needs frame steps.
  TypeBuilder& no_steps() {
    t_.steps = false;
    return *this;
  }

 private:
  template <class R, class... A>
  static std::string call(Component* c, const unsigned char* fn, const Json& args) {
    return invoke(static_cast<C*>(c), detail::unpack<R (C::*)(A...)>(fn), args,
                  std::index_sequence_for<A...>{});
  }
  template <class R, class... A, size_t... I>
  static std::string invoke(C* c, R (C::*fn)(A...), const Json& args, std::index_sequence<I...>) {
    std::string err = json_check_args(args, sizeof...(A));
    if (!err.empty()) return err;
    if constexpr (sizeof...(A) == 0) {
      (c->*fn)();
    } else {
      std::tuple<std::decay_t<A>...> vals;
      LoadContext& ctx = runtime_load_context();
      ((err.empty() ? (void)(err = FieldCodec<std::decay_t<A>>::read(&std::get<I>(vals),
                                                                     json_entry(args, I), ctx))
                    : (void)0),
       ...);
      if (!err.empty()) return err;
      (c->*fn)(std::get<I>(vals)...);
    }
    return {};
  }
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

template <class C>
std::unique_ptr<Component> make_component() {
  return std::make_unique<C>();
}

// The step hooks C (or a class between it and Component) overrides: a member that C only
// inherits from Component names Component's own.
template <class C>
constexpr uint8_t step_hooks_of() {
  uint8_t h = 0;
  if (!std::is_same_v<decltype(&C::on_start), void (Component::*)()>) h |= kStartHook;
  if (!std::is_same_v<decltype(&C::on_fixed_step), void (Component::*)()>) h |= kFixedHook;
  if (!std::is_same_v<decltype(&C::on_frame), void (Component::*)()>) h |= kFrameHook;
  if (!std::is_same_v<decltype(&C::on_late_step), void (Component::*)()>) h |= kLateHook;
  if (!std::is_same_v<decltype(&C::on_app_pause), void (Component::*)(bool)> ||
      !std::is_same_v<decltype(&C::on_app_quit), void (Component::*)()>)
    h |= kAppHooks;
  return h;
}

// Registers C under its name; C provides `static void describe(TypeBuilder<C>&)`.
template <class C>
bool register_component(const char* name) {
  ComponentType& t = begin_component_type(name, &make_component<C>, typeid(C));
  t.hooks = step_hooks_of<C>();
  TypeBuilder<C> b(t);
  C::describe(b);
  return true;
}

#define ENG_COMPONENT(Type) \
  [[maybe_unused]] static const bool eng_registered_##Type = ::eng::register_component<Type>(#Type)

}  // namespace eng
