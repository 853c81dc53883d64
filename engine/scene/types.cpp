/*
 * Keeps the process-wide table of component types and converts fields, operation arguments and
 * references between C++ values and JSON. Registration first puts an entry in the table and then
 * fills it in through returned references; lookups by name or by class hand out pointers into that
 * same table. Reads report failure as an error text, with an empty string for success. References
 * take one of two paths, chosen by the context's runtime flag: looked up in the world at once, or
 * queued as pending ids and checks until the file's objects exist.
 */
#include "engine/scene/types.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "engine/platform/log.h"
#include "engine/scene/codec.h"
#include "engine/scene/loader.h"
#include "engine/scene/world.h"

namespace eng {
namespace {
// A function-local static is built on first use, which matters because ENG_COMPONENT registers
// types from static initialisers, whose order across source files is not fixed. Map nodes don't
// move, so pointers to entries survive later registrations.
std::map<std::string, ComponentType, std::less<>>& registry() {
  static std::map<std::string, ComponentType, std::less<>> types;
  return types;
}
std::unordered_map<std::type_index, const ComponentType*>& by_class() {
  static std::unordered_map<std::type_index, const ComponentType*> m;
  return m;
}
}  // namespace

// A keyed field is made the first time its name is asked for and kept in keyed_made_, so this
// const lookup can insert. With a prefix "hp_", the name "hp_orc" gives the key "orc", provided
// accepts("orc") is true.
const FieldInfo* ComponentType::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  if (auto it = keyed_made_.find(n); it != keyed_made_.end()) return &it->second;
  for (const KeyedFields& k : keyed) {
    // A name equal to the prefix alone is passed over too, so a key is never empty.
    if (n.size() <= k.prefix.size() || n.substr(0, k.prefix.size()) != k.prefix) continue;
    std::string key(n.substr(k.prefix.size()));
    if (!k.accepts(key)) continue;
    // The copy carries over the member pointer and the read and write functions; only the name and
    // key differ from one keyed field to the next.
    FieldInfo f = k.field;
    f.name = std::string(n);
    f.key_ = std::move(key);
    // The returned pointer stays valid as more keys are added, since map nodes stay put.
    return &keyed_made_.emplace(std::string(n), std::move(f)).first->second;
  }
  return nullptr;
}

const OpInfo* ComponentType::op(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

const std::map<std::string, ComponentType, std::less<>>& component_types() {
  return registry();
}

const ComponentType* find_component_type(std::string_view name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

const ComponentType* find_component_type(const std::type_info& t) {
  auto it = by_class().find(std::type_index(t));
  return it == by_class().end() ? nullptr : it->second;
}

// Registering a name again overwrites the entry in place, so its address is unchanged and pointers
// to it now see the new contents. The name is copied out first because t is moved from in the
// insertion.
ComponentType& register_component_type(ComponentType t, const std::type_info& cls) {
  std::string name = t.name;
  auto [it, fresh] = registry().insert_or_assign(name, std::move(t));
  by_class()[std::type_index(cls)] = &it->second;
  return it->second;
}

// The entry goes into the table still without fields or operations. The caller must describe it
// through the returned reference, not through a copy.
ComponentType& begin_component_type(const char* name, std::unique_ptr<Component> (*make)(),
                                    const std::type_info& cls) {
  ComponentType t;
  t.name = name;
  t.make = make;
  return register_component_type(std::move(t), cls);
}

// The reference points into a vector and holds only until the next add_field on the same type, so
// fill in the field before adding another.
FieldInfo& add_field(ComponentType& t, const char* name, bool shared) {
  FieldInfo& f = t.fields.emplace_back();
  f.name = name;
  f.shared = shared;
  return f;
}

// The returned field is a pattern without a name: the caller sets its member pointer and
// functions, and ComponentType::field supplies the name and key.
FieldInfo& add_keyed_fields(ComponentType& t, const char* prefix,
                            bool (*accepts)(std::string_view)) {
  KeyedFields& k = t.keyed.emplace_back();
  k.prefix = prefix;
  k.accepts = accepts;
  return k.field;
}

OpInfo& add_op(ComponentType& t, const char* name, size_t arity) {
  OpInfo& o = t.ops.emplace_back();
  o.name = name;
  o.arity = arity;
  return o;
}

Json FieldInfo::write(const Component* c) const {
  Json out;
  write_(*this, c, out);
  return out;
}

bool json_is_null(const Json& j) {
  return j.is_null();
}

void json_set_null(Json& out) {
  out = nullptr;
}

std::string json_list_size(const Json& j, size_t& n) {
  if (!j.is_array()) return "expected a list, got " + json_kind(j);
  n = j.size();
  return {};
}

const Json& json_entry(const Json& j, size_t i) {
  return j[i];
}

void json_set_list(Json& out) {
  out = Json::array();
}

// The reference is good only until the next append, which may move the list's entries.
Json& json_append(Json& list) {
  list.push_back(nullptr);
  return list.back();
}

std::string json_check_args(const Json& args, size_t n) {
  if (!args.is_array() || args.size() != n) return "expects " + std::to_string(n) + " argument(s)";
  return {};
}

// Missing covers a null object, an absent component, a component without a type and an unknown
// operation. The error text is written only for Failed, so on Missing the caller's string keeps
// what it held.
CallResult call_operation(Object* o, std::string_view component, std::string_view op,
                          const Json& args, std::string* error) {
  Component* c = o ? o->get_by_type_name(component) : nullptr;
  const OpInfo* info = c && c->type() ? c->type()->op(op) : nullptr;
  if (!info) return CallResult::Missing;
  std::string err = info->call(c, args);
  if (err.empty()) return CallResult::Done;
  if (error) *error = std::move(err);
  return CallResult::Failed;
}

void log_unreached(std::string_view caller, std::string_view what, std::string_view object) {
  log(std::string(caller) + ": no " + std::string(what) + " on \"" + std::string(object) + "\"");
}

bool call_logged(Object* o, std::string_view component, std::string_view op, const Json& args,
                 std::string_view caller) {
  std::string err;
  switch (call_operation(o, component, op, args, &err)) {
    case CallResult::Done:
      return true;
    case CallResult::Missing:
      log_unreached(caller, std::string(component) + "." + std::string(op),
                    o ? o->name() : std::string("an object that is gone"));
      return false;
    case CallResult::Failed:
      log(std::string(caller) + ": " + std::string(component) + "." + std::string(op) + ": " + err);
      return false;
  }
  return false;
}

std::string json_kind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

// Besides true and false, the integers 0 and 1 are taken; 2 and 1.0 are refused, and v then keeps
// its old value.
std::string Codec<bool>::read(const Json& j, bool& v, LoadContext&) {
  if (j.is_boolean())
    v = j.get<bool>();
  else if (j.is_number_integer() && (j.get<long long>() == 0 || j.get<long long>() == 1))
    v = j.get<long long>() == 1;
  else
    return "expected a boolean, got " + json_kind(j);
  return {};
}
Json Codec<bool>::write(bool v) {
  return v;
}

namespace {
// A whole JSON number within [low, high]; an error text otherwise.
std::string read_whole(const Json& j, long long low, unsigned long long high, long long& out_signed,
                       unsigned long long& out_unsigned) {
  auto range = [&] {
    return "expected an integer from " + std::to_string(low) + " to " + std::to_string(high) +
           ", got " + j.dump();
  };
  // This test comes first because is_number_integer is also true for unsigned values, and those
  // above the long long maximum would not survive the signed path below. No lower bound is needed,
  // as low is never above 0 here.
  if (j.is_number_unsigned()) {
    unsigned long long u = j.get<unsigned long long>();
    if (u > high) return range();
    out_unsigned = u;
    // The clamp keeps the cast in range. It can only apply when high exceeds the long long
    // maximum, and then the caller uses out_unsigned.
    out_signed = u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                     ? std::numeric_limits<long long>::max()
                     : static_cast<long long>(u);
    return {};
  }
  if (!j.is_number_integer()) return "expected an integer, got " + json_kind(j);
  long long s = j.get<long long>();
  // The s > 0 guard keeps negative values away from the unsigned cast. For a signed char, -5 would
  // otherwise turn into a huge number and be refused as above 127.
  if (s < low || (s > 0 && static_cast<unsigned long long>(s) > high)) return range();
  out_signed = s;
  out_unsigned = s < 0 ? 0 : static_cast<unsigned long long>(s);
  return {};
}

// A JSON number within [-max, max] (a float field takes no double beyond the float's range).
std::string read_number(const Json& j, double max, double& out) {
  if (!j.is_number()) return "expected a number, got " + json_kind(j);
  double d = j.get<double>();
  // For a float field, 1e39 is refused here, since the float maximum is about 3.4e38 and the later
  // narrowing cast would be out of range. For a double, only non-finite values can fail.
  if (!std::isfinite(d) || d > max || d < -max)
    return (max < static_cast<double>(std::numeric_limits<double>::max())
                ? "expected a number within the float's range, got "
                : "expected a finite number, got ") +
           j.dump();
  out = d;
  return {};
}

// The limits of T are widened for the shared check, so the final cast loses nothing. Whether char
// is signed depends on the platform, and is_signed_v picks the matching result.
template <class T>
std::string read_integer(const Json& j, T& v) {
  long long s = 0;
  unsigned long long u = 0;
  std::string e = read_whole(j, static_cast<long long>(std::numeric_limits<T>::min()),
                             static_cast<unsigned long long>(std::numeric_limits<T>::max()), s, u);
  if (!e.empty()) return e;
  v = std::is_signed_v<T> ? static_cast<T>(s) : static_cast<T>(u);
  return {};
}
template <class T>
std::string read_real(const Json& j, T& v) {
  double d = 0;
  std::string e = read_number(j, static_cast<double>(std::numeric_limits<T>::max()), d);
  if (!e.empty()) return e;
  v = static_cast<T>(d);
  return {};
}
}  // namespace

#define ENG_NUMBER_CODEC(T, reader)                               \
  std::string Codec<T>::read(const Json& j, T& v, LoadContext&) { \
    return reader(j, v);                                          \
  }                                                               \
  Json Codec<T>::write(T v) {                                     \
    return v;                                                     \
  }
// The three char types are distinct in C++, as are long and long long even at equal width, so each
// needs its own codec.
ENG_NUMBER_CODEC(char, read_integer)
ENG_NUMBER_CODEC(signed char, read_integer)
ENG_NUMBER_CODEC(unsigned char, read_integer)
ENG_NUMBER_CODEC(short, read_integer)
ENG_NUMBER_CODEC(unsigned short, read_integer)
ENG_NUMBER_CODEC(int, read_integer)
ENG_NUMBER_CODEC(unsigned int, read_integer)
ENG_NUMBER_CODEC(long, read_integer)
ENG_NUMBER_CODEC(unsigned long, read_integer)
ENG_NUMBER_CODEC(long long, read_integer)
ENG_NUMBER_CODEC(unsigned long long, read_integer)
ENG_NUMBER_CODEC(float, read_real)
ENG_NUMBER_CODEC(double, read_real)
#undef ENG_NUMBER_CODEC

std::string Codec<std::string>::read(const Json& j, std::string& v, LoadContext&) {
  if (!j.is_string()) return "expected a string, got " + json_kind(j);
  v = j.get<std::string>();
  return {};
}
Json Codec<std::string>::write(const std::string& v) {
  return v;
}

// The length must match exactly. Entries are stored as they pass, so a failure at entry 2 leaves
// entries 0 and 1 already overwritten in out.
std::string read_floats(const Json& j, float* out, int n, const char* what) {
  if (!j.is_array() || j.size() != static_cast<size_t>(n)) return std::string("expected ") + what;
  for (int i = 0; i < n; ++i) {
    double d = 0;
    if (!read_number(j[i], static_cast<double>(std::numeric_limits<float>::max()), d).empty())
      return std::string("expected ") + what + " (each within the float's range)";
    out[i] = static_cast<float>(d);
  }
  return {};
}

std::string Codec<glm::vec2>::read(const Json& j, glm::vec2& v, LoadContext&) {
  return read_floats<2>(j, &v.x, "a list of 2 numbers");
}
Json Codec<glm::vec2>::write(const glm::vec2& v) {
  return Json::array({v.x, v.y});
}
std::string Codec<glm::vec3>::read(const Json& j, glm::vec3& v, LoadContext&) {
  return read_floats<3>(j, &v.x, "a list of 3 numbers");
}
Json Codec<glm::vec3>::write(const glm::vec3& v) {
  return Json::array({v.x, v.y, v.z});
}
std::string Codec<glm::vec4>::read(const Json& j, glm::vec4& v, LoadContext&) {
  if (j.is_string()) return read_colour(j.get<std::string>(), v);
  return read_floats<4>(j, &v.x, "a list of 4 numbers or a colour \"#rrggbb[aa]\"");
}
Json Codec<glm::vec4>::write(const glm::vec4& v) {
  return Json::array({v.x, v.y, v.z, v.w});
}

// v is assigned only after all digits have parsed, so a bad colour leaves it unchanged. "#ff8000"
// gives 255/255 = 1, 128/255 ≈ 0.502 and 0, with alpha left at 1.
std::string Codec<glm::vec4>::read_colour(const std::string& s, glm::vec4& v) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return "expected a colour \"#rrggbb[aa]\"";
  float out[4] = {0, 0, 0, 1};
  // i steps over digit pairs at 1, 3, 5 and, for the nine-character form, 7. The length check
  // above guarantees that s[i + 1] exists.
  for (size_t i = 1, k = 0; i + 1 < s.size() + 1 && k < 4 && i < s.size(); i += 2, ++k) {
    int hi = hex(s[i]), lo = hex(s[i + 1]);
    if (hi < 0 || lo < 0) return "expected a colour \"#rrggbb[aa]\"";
    out[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  v = {out[0], out[1], out[2], out[3]};
  return {};
}

std::string Codec<glm::quat>::read(const Json& j, glm::quat& v, LoadContext&) {
  glm::vec3 e;
  std::string err = read_floats<3>(j, &e.x, "rotation angles [x, y, z] in degrees");
  if (!err.empty()) return err;
  v = glm::quat(glm::radians(e));
  return {};
}

// The angles may differ from those read in, though the rotation is the same: the y angle comes
// back within -90 to 90, so [0, 120, 0] returns as another triple.
Json Codec<glm::quat>::write(const glm::quat& v) {
  glm::vec3 e = glm::degrees(glm::eulerAngles(v));
  return Json::array({e.x, e.y, e.z});
}

// One context is shared by all callers, and each call resets its world, references and checks.
// Finish reading with it before anything else can ask for it again; TypeBuilder's invoke reads its
// arguments before it runs the operation.
LoadContext& runtime_load_context() {
  static LoadContext ctx;
  ctx.runtime = true;
  ctx.world = World::current();
  ctx.refs.clear();
  ctx.checks.clear();
  return ctx;
}

// A reference names an object by path; it is resolved once the file's objects exist.
std::string read_ref_path(const Json& j, ObjectId& out, LoadContext& ctx) {
  // Cleared first, so null and every error leave an empty id and not the previous target.
  out = {};
  if (j.is_null()) return {};
  bool local = false;
  std::string path;
  if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
    path = j["ref"].get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("local_ref") &&
             j["local_ref"].is_string()) {
    path = j["local_ref"].get<std::string>();
    // A bare path string is accepted only at runtime; a scene load insists on the object form.
    local = true;
  } else if (ctx.runtime && j.is_string()) {
    path = j.get<std::string>();
  } else {
    return "expected a reference {\"ref\": \"path\"} or null, got " + json_kind(j);
  }
  if (ctx.runtime) {
    Object* o = ctx.world ? ctx.world->find_any(path) : nullptr;
    if (!o) return "no object \"" + path + "\"";
    out = o->id();
    return {};
  }
  // The address of out is kept until the reference is resolved, so the value must not move before
  // then. This is why the vector codec in types.h reserves its full size before reading entries.
  LoadContext::Pending p;
  p.target = &out;
  p.path = path;
  // A local reference remembers the innermost scope open now, as the scope stack may have changed
  // by the time it is resolved.
  if (local && !ctx.scopes.empty()) p.scope = ctx.scopes.back();
  p.where[0] = ctx.file;
  p.where[1] = ctx.object;
  p.where[2] = ctx.component;
  p.where[3] = ctx.field;
  ctx.refs.push_back(std::move(p));
  return {};
}

// At runtime the id is already resolved, so the test runs at once, and an object that fails it
// empties the id without an error text. During a load the check is queued, and target must stay at
// its address until it runs.
void defer_ref_check(LoadContext& ctx, ObjectId* target, std::function<bool(Object&)> test,
                     std::string what) {
  if (ctx.runtime) {
    Object* o = resolve(*target);
    if (o && !test(*o)) *target = {};
    return;
  }
  LoadContext::Check c;
  c.target = target;
  c.test = std::move(test);
  c.what = std::move(what);
  c.where[0] = ctx.file;
  c.where[1] = ctx.object;
  c.where[2] = ctx.component;
  c.where[3] = ctx.field;
  ctx.checks.push_back(std::move(c));
}

// Gives a bare path string, or null when the id resolves to nothing. read_ref_path takes that
// string back only with a runtime context.
Json write_object_ref(ObjectId id) {
  Object* o = resolve(id);
  return o ? Json(o->path()) : Json();
}

void write_object_ref(ObjectId id, Json& out) {
  out = write_object_ref(id);
}

// The path is read before the check is set up because the runtime check looks at the id at once.
// Null names no object, so it gets no check.
std::string read_component_ref(const Json& j, ObjectId& out, LoadContext& ctx,
                               bool (*carries)(Object&)) {
  std::string e = read_ref_path(j, out, ctx);
  if (!e.empty()) return e;
  if (!j.is_null()) defer_ref_check(ctx, &out, carries, "the object carries no such component");
  return {};
}

Json Codec<ObjRef>::write(const ObjRef& v) {
  return write_object_ref(v.id());
}

// A load fills in the id later through this pointer, so ObjRef has to stay a plain wrapper around
// one ObjectId. The assertion notices only a change of size.
std::string Codec<ObjRef>::read(const Json& j, ObjRef& v, LoadContext& ctx) {
  static_assert(sizeof(ObjRef) == sizeof(ObjectId));
  return read_ref_path(j, *reinterpret_cast<ObjectId*>(&v), ctx);
}

Json Codec<TemplateRef>::write(const TemplateRef& v) {
  return v.name.empty() ? Json() : Json(v.name);
}

std::string Codec<TemplateRef>::read(const Json& j, TemplateRef& v, LoadContext& ctx) {
  if (j.is_null()) {
    v.name.clear();
    return {};
  }
  std::string name;
  if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string())
    name = j["template"].get<std::string>();
  else if (ctx.runtime && j.is_string())
    name = j.get<std::string>();
  else
    return "expected a template {\"template\": \"name\"} or null, got " + json_kind(j);
  std::string err;
  // The template's data is fetched here just to prove it can be had: "door" asks for
  // "templates/door.json". The name is stored only after that, so a failed read keeps the old one.
  if (!data_json("templates/" + name + ".json", &err)) return "template \"" + name + "\": " + err;
  v.name = std::move(name);
  return {};
}

// The field codecs of the engine's own types, compiled here once.
template struct FieldCodec<bool>;
// types.h only declares the general FieldCodec's read and write, so an engine type used as a field
// needs a line here or linking fails. Lists, optionals and Ref<T> need none, as their bodies are
// in the header.
template struct FieldCodec<char>;
template struct FieldCodec<signed char>;
template struct FieldCodec<unsigned char>;
template struct FieldCodec<short>;
template struct FieldCodec<unsigned short>;
template struct FieldCodec<int>;
template struct FieldCodec<unsigned int>;
template struct FieldCodec<long>;
template struct FieldCodec<unsigned long>;
template struct FieldCodec<long long>;
template struct FieldCodec<unsigned long long>;
template struct FieldCodec<float>;
template struct FieldCodec<double>;
template struct FieldCodec<std::string>;
template struct FieldCodec<glm::vec2>;
template struct FieldCodec<glm::vec3>;
template struct FieldCodec<glm::vec4>;
template struct FieldCodec<glm::quat>;
template struct FieldCodec<ObjRef>;
template struct FieldCodec<TemplateRef>;

}  // namespace eng
