#include "engine/scene/types.h"

#include <typeindex>
#include <unordered_map>

#include "engine/platform/log.h"
#include "engine/scene/loader.h"
#include "engine/scene/world.h"

namespace eng {
namespace {
std::map<std::string, ComponentType, std::less<>>& registry() {
  static std::map<std::string, ComponentType, std::less<>> types;
  return types;
}
std::unordered_map<std::type_index, const ComponentType*>& by_class() {
  static std::unordered_map<std::type_index, const ComponentType*> m;
  return m;
}
}  // namespace

const FieldInfo* ComponentType::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  if (auto it = keyed_made_.find(n); it != keyed_made_.end()) return &it->second;
  for (const KeyedFields& k : keyed) {
    if (n.size() <= k.prefix.size() || n.substr(0, k.prefix.size()) != k.prefix) continue;
    std::string key(n.substr(k.prefix.size()));
    if (!k.accepts(key)) continue;
    return &keyed_made_.emplace(std::string(n), k.make(key)).first->second;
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

ComponentType& register_component_type(ComponentType t, const std::type_info& cls) {
  std::string name = t.name;
  auto [it, fresh] = registry().insert_or_assign(name, std::move(t));
  by_class()[std::type_index(cls)] = &it->second;
  return it->second;
}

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

std::string Codec<glm::vec4>::read_colour(const std::string& s, glm::vec4& v) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return "expected a colour \"#rrggbb[aa]\"";
  float out[4] = {0, 0, 0, 1};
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

Json Codec<glm::quat>::write(const glm::quat& v) {
  glm::vec3 e = glm::degrees(glm::eulerAngles(v));
  return Json::array({e.x, e.y, e.z});
}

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
  out = {};
  if (j.is_null()) return {};
  bool local = false;
  std::string path;
  if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
    path = j["ref"].get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("local_ref") &&
             j["local_ref"].is_string()) {
    path = j["local_ref"].get<std::string>();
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
  LoadContext::Pending p;
  p.target = &out;
  p.path = path;
  if (local && !ctx.scopes.empty()) p.scope = ctx.scopes.back();
  p.where[0] = ctx.file;
  p.where[1] = ctx.object;
  p.where[2] = ctx.component;
  p.where[3] = ctx.field;
  ctx.refs.push_back(std::move(p));
  return {};
}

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

Json write_object_ref(ObjectId id) {
  Object* o = resolve(id);
  return o ? Json(o->path()) : Json();
}

std::string Codec<ObjRef>::read(const Json& j, ObjRef& v, LoadContext& ctx) {
  static_assert(sizeof(ObjRef) == sizeof(ObjectId));
  return read_ref_path(j, *reinterpret_cast<ObjectId*>(&v), ctx);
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
  if (!data_json("templates/" + name + ".json", &err)) return "template \"" + name + "\": " + err;
  v.name = std::move(name);
  return {};
}

}  // namespace eng
