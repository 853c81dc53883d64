#include "engine/scene/loader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/platform/log.h"
#include "engine/platform/source_tree.h"
#include "engine/scene/json.h"
#include "engine/scene/types.h"

namespace eng {
namespace {

std::string& data_dir_storage() {
  static std::string dir = [] {
    if (const char* env = std::getenv("HAULVILLE_DATA"); env && *env) return std::string(env);
    return source_tree() + "/data";
  }();
  return dir;
}

std::map<std::string, std::shared_ptr<const Json>, std::less<>>& cache() {
  static std::map<std::string, std::shared_ptr<const Json>, std::less<>> c;
  return c;
}

// "//" is a comment; "generated_by" names the tool that wrote a file: neither is read.
const std::set<std::string>& object_keys() {
  static const std::set<std::string> keys{
      "name",     "tag",      "active", "position", "rotation",     "scale",  "components",
      "children", "template", "keep",   "//",       "generated_by", "__scope"};
  return keys;
}

// Template content refers to its own objects: mark those references local.
void make_refs_local(Json& j) {
  if (j.is_object()) {
    if (j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
      Json local = {{"local_ref", j["ref"]}};
      j = std::move(local);
      return;
    }
    for (auto& [k, v] : j.items()) make_refs_local(v);
  } else if (j.is_array()) {
    for (auto& v : j) make_refs_local(v);
  }
}

class Builder {
 public:
  Builder(World& w, std::vector<DataProblem>& problems) : w_(w) {
    ctx_.world = &w;
    ctx_.problems = &problems;
  }
  LoadContext& ctx() { return ctx_; }

  // Expands a template instance: the template's tree with the file's overrides.
  bool expand(const Json& j, Json& out) {
    std::string name = j["template"].is_string() ? j["template"].get<std::string>() : "";
    if (name.empty()) {
      ctx_.problem("\"template\" must name a template");
      return false;
    }
    if (++depth_ > 16) {
      ctx_.problem("templates nest too deeply (a template that contains itself?)");
      --depth_;
      return false;
    }
    std::string err;
    auto t = data_json("templates/" + name + ".json", &err);
    if (!t) {
      ctx_.problem("template \"" + name + "\": " + err);
      --depth_;
      return false;
    }
    out = *t;
    make_refs_local(out);
    out["__scope"] = true;
    for (auto& [k, v] : j.items()) {
      if (k == "template") continue;
      if (k == "components" && v.is_object()) {
        if (!out.contains("components") || !out["components"].is_object())
          out["components"] = Json::object();
        for (auto& [type, fields] : v.items()) {
          Json& dst = out["components"][type];
          if (!dst.is_object()) dst = Json::object();
          if (fields.is_object())
            for (auto& [f, val] : fields.items()) dst[f] = val;
        }
      } else if (k == "children" && v.is_array()) {
        if (!out.contains("children") || !out["children"].is_array())
          out["children"] = Json::array();
        for (auto& c : v) out["children"].push_back(c);
      } else {
        out[k] = v;
      }
    }
    --depth_;
    return true;
  }

  Object* build(const Json& j_in, Object* parent) {
    // Far deeper than any scene: a bound on the recursion, so a broken file cannot end
    // the game with a stack overflow.
    struct Nest {
      int& n;
      explicit Nest(int& at) : n(++at) {}
      ~Nest() { --n; }
    } nest(nest_);
    if (nest_ > 200) {
      ctx_.object = parent ? parent->path() : "";
      field_problem("children", "objects nest more than 200 deep");
      return nullptr;
    }
    Json expanded;
    const Json* jp = &j_in;
    if (j_in.is_object() && j_in.contains("template")) {
      if (!expand(j_in, expanded)) return nullptr;
      ++depth_;
      jp = &expanded;
    }
    const Json& j = *jp;
    if (!j.is_object()) {
      ctx_.problem("an object must be a JSON object, got " + json_kind(j));
      return nullptr;
    }
    std::string name;
    if (j.contains("name") && j["name"].is_string())
      name = j["name"].get<std::string>();
    else {
      ctx_.object = parent ? parent->path() + "/?" : "?";
      ctx_.component.clear();
      ctx_.field = "name";
      ctx_.problem("every object needs a \"name\" string");
      if (jp == &expanded) --depth_;
      return nullptr;
    }
    Object* o = w_.create(name, parent);
    ctx_.created.push_back(o->id());
    if (!parent) ctx_.file_roots.push_back(o->id());
    bool scope = j.contains("__scope") && j["__scope"].is_boolean() && j["__scope"].get<bool>();
    if (scope) ctx_.scopes.push_back(o->id());
    ctx_.object = o->path();
    ctx_.component.clear();
    for (auto& [k, v] : j.items())
      if (!object_keys().count(k)) {
        ctx_.field = k;
        ctx_.problem("unknown object key \"" + k + "\"");
      }
    ctx_.field.clear();
    read_transform(j, *o);
    if (j.contains("tag")) {
      if (j["tag"].is_string())
        o->set_tag(j["tag"].get<std::string>());
      else
        field_problem("tag", "expected a string");
    }
    if (j.contains("keep") && j["keep"].is_boolean() && j["keep"].get<bool>())
      o->keep_across_scenes();
    if (j.contains("components")) read_components(j["components"], *o);
    if (j.contains("children")) {
      const Json& ch = j["children"];
      if (!ch.is_array())
        field_problem("children", "expected a list");
      else
        for (const Json& c : ch) {
          if (c.is_object() && c.contains("generate"))
            generate(c, o);
          else
            build(c, o);
          ctx_.object = o->path();
        }
    }
    if (j.contains("active")) {
      if (j["active"].is_boolean())
        o->set_active(j["active"].get<bool>());
      else
        field_problem("active", "expected a boolean");
    }
    if (scope) ctx_.scopes.pop_back();
    if (jp == &expanded) --depth_;
    return o;
  }

  void generate(const Json& g_in, Object* parent) {
    const Json& g = g_in["generate"];
    if (!g.is_object() || !g_in.contains("object") || !g_in["object"].is_object()) {
      ctx_.object = parent ? parent->path() : "";
      field_problem("generate", "a generator needs \"generate\": {...} and \"object\": {...}");
      return;
    }
    // Read by hand: a value of the wrong type is a problem to report, not an exception.
    auto whole = [&](const char* key, int fallback, int lo, int hi, int& out) -> bool {
      out = fallback;
      if (!g.contains(key)) return true;
      const Json& v = g[key];
      const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(hi)
                                               : v.is_number_integer() && v.get<int64_t>() >= lo &&
                                                     v.get<int64_t>() <= hi;
      if (fits) {
        out = static_cast<int>(v.get<int64_t>());
        return true;
      }
      field_problem(
          std::string("generate.") + key,
          "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
      return false;
    };
    int count = 0, first = 1;
    // Both read before giving up, so that each bad value is reported.
    const bool count_ok = whole("count", 0, 0, 100000, count);
    const bool first_ok = whole("first", 1, -1000000000, 1000000000, first);
    if (!count_ok || !first_ok) return;
    std::string pattern = "item_{n}";
    if (g.contains("name")) {
      if (!g["name"].is_string()) {
        field_problem("generate.name", "expected a text");
        return;
      }
      pattern = g["name"].get<std::string>();
    }
    glm::ivec3 grid(1, 1, 1);
    // A count is at most 100000: so is any side of the grid it fills.
    auto clamp_cells = [](const Json& v) {
      if (v.is_number_unsigned())
        return static_cast<int>(std::clamp<uint64_t>(v.get<uint64_t>(), 1, 100000));
      return static_cast<int>(std::clamp<int64_t>(v.get<int64_t>(), 1, 100000));
    };
    glm::vec3 step(0), origin(0);
    auto vec = [&](const char* key, glm::vec3& out) {
      if (!g.contains(key)) return;
      const Json& a = g[key];
      if (a.is_array() && a.size() == 3 && a[0].is_number() && a[1].is_number() && a[2].is_number())
        out = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
      else
        field_problem(std::string("generate.") + key, "expected a list of 3 numbers");
    };
    if (g.contains("grid")) {
      const Json& a = g["grid"];
      if (a.is_array() && a.size() == 3 && a[0].is_number_integer() && a[1].is_number_integer() &&
          a[2].is_number_integer())
        grid = {clamp_cells(a[0]), clamp_cells(a[1]), clamp_cells(a[2])};
      else
        field_problem("generate.grid", "expected a list of 3 whole numbers");
    }
    vec("step", step);
    vec("origin", origin);
    for (int k = 0; k < count; ++k) {
      Json obj = g_in["object"];
      std::string name = pattern;
      for (size_t at; (at = name.find("{n}")) != std::string::npos;)
        name.replace(at, 3, std::to_string(first + k));
      obj["name"] = name;
      glm::vec3 cell(k % grid.x, k / (int64_t(grid.x) * grid.z), (k / grid.x) % grid.z);
      glm::vec3 p = origin + step * cell;
      obj["position"] = Json::array({p.x, p.y, p.z});
      build(obj, parent);
    }
  }

  void read_transform(const Json& j, Object& o) {
    auto read3 = [&](const char* key, glm::vec3& out) -> bool {
      if (!j.contains(key)) return false;
      std::string e = read_floats<3>(j[key], &out.x, "a list of 3 numbers");
      if (!e.empty()) {
        field_problem(key, e);
        return false;
      }
      return true;
    };
    glm::vec3 v;
    if (read3("position", v)) o.set_local_position(v);
    if (read3("rotation", v)) o.set_local_euler(v);
    if (j.contains("scale") && j["scale"].is_number()) {
      float s = j["scale"].get<float>();
      o.set_local_scale({s, s, s});
    } else if (read3("scale", v)) {
      o.set_local_scale(v);
    }
  }

  void read_components(const Json& comps, Object& o) {
    if (!comps.is_object()) {
      field_problem("components", "expected an object of component types");
      return;
    }
    for (auto& [type, fields] : comps.items()) {
      ctx_.component = type;
      ctx_.field.clear();
      const ComponentType* t = find_component_type(type);
      if (!t) {
        ctx_.problem("unknown component");
        continue;
      }
      Component* c = o.get_by_type_name(type);
      if (!c) c = o.add_by_type_name(type);
      if (!fields.is_object()) {
        ctx_.problem("component fields must be a JSON object");
        continue;
      }
      for (auto& [fname, value] : fields.items()) {
        ctx_.field = fname;
        if (fname == "enabled") {
          if (value.is_boolean())
            c->set_enabled(value.get<bool>());
          else
            ctx_.problem("expected a boolean");
          continue;
        }
        const FieldInfo* f = t->field(fname);
        if (!f) {
          ctx_.problem("unknown field");
          continue;
        }
        std::string e = f->read(c, value, ctx_);
        if (!e.empty()) ctx_.problem(e);
      }
    }
    ctx_.component.clear();
    ctx_.field.clear();
  }

  void field_problem(const std::string& field, const std::string& msg) {
    std::string saved = ctx_.field;
    ctx_.field = field;
    ctx_.problem(msg);
    ctx_.field = saved;
  }

  // Fills in references once every object of the file exists.
  void resolve_refs() {
    for (auto& p : ctx_.refs) {
      Object* target = nullptr;
      if (p.scope) {
        Object* root = w_.get(p.scope);
        if (root) target = (p.path == "." || p.path.empty()) ? root : root->find_child(p.path);
      } else {
        std::string_view path = p.path;
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        for (ObjectId id : ctx_.file_roots) {
          Object* r = w_.get(id);
          if (!r || r->name() != head) continue;
          target = slash == std::string_view::npos ? r : r->find_child(path.substr(slash + 1));
          if (target) break;
        }
      }
      if (!target) {
        ctx_.problems->push_back({p.where[0], p.where[1], p.where[2], p.where[3],
                                  "reference to a missing object \"" + p.path + "\""});
        continue;
      }
      *p.target = target->id();
    }
    for (auto& c : ctx_.checks) {
      Object* o = w_.get(*c.target);
      if (o && !c.test(*o))
        ctx_.problems->push_back(
            {c.where[0], c.where[1], c.where[2], c.where[3], "\"" + o->path() + "\": " + c.what});
    }
  }

  void remove_all() {
    for (ObjectId id : ctx_.file_roots)
      if (Object* o = w_.get(id)) w_.destroy(o);
  }

 private:
  World& w_;
  LoadContext ctx_;
  int depth_ = 0;
  int nest_ = 0;
};

}  // namespace

void LoadContext::problem(std::string message) {
  if (problems) problems->push_back({file, object, component, field, std::move(message)});
}

const std::string& data_dir() {
  return data_dir_storage();
}
void set_data_dir(std::string dir) {
  data_dir_storage() = std::move(dir);
  clear_data_cache();
}

std::optional<std::string> read_data_file(std::string_view rel) {
  // Only plain relative paths inside the data folder.
  std::string r(rel);
  if (r.empty() || r[0] == '/' || r.find("..") != std::string::npos) return std::nullopt;
  std::ifstream in(data_dir() + "/" + r, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::shared_ptr<const Json> data_json(std::string_view rel, std::string* error) {
  auto it = cache().find(rel);
  if (it != cache().end()) return it->second;
  auto text = read_data_file(rel);
  if (!text) {
    if (error) *error = "file not found";
    return nullptr;
  }
  Json j = Json::parse(*text, nullptr, false, true);
  if (j.is_discarded()) {
    // Parse again with exceptions on, for the position of the fault.
    std::string why = "not valid JSON";
    try {
      Json again = Json::parse(*text, nullptr, true, true);
      (void)again;
    } catch (const std::exception& e) {
      why = std::string("not valid JSON: ") + e.what();
    }
    if (error) *error = why;
    return nullptr;
  }
  auto p = std::make_shared<const Json>(std::move(j));
  cache().emplace(std::string(rel), p);
  return p;
}

void clear_data_cache() {
  cache().clear();
}

bool build_scene(World& w, const std::string& scene_name, std::vector<DataProblem>& problems,
                 std::vector<ObjectId>* roots_out) {
  std::string file = "scenes/" + scene_name + ".json";
  std::string err;
  auto j = data_json(file, &err);
  if (!j) {
    problems.push_back({file, "", "", "", err});
    return false;
  }
  size_t before = problems.size();
  Builder b(w, problems);
  b.ctx().file = file;
  if (!j->is_object() || !j->contains("objects") || !(*j)["objects"].is_array()) {
    problems.push_back({file, "", "", "objects", "a scene needs an \"objects\" list"});
    return false;
  }
  for (const Json& o : (*j)["objects"]) {
    if (o.is_object() && o.contains("generate"))
      b.generate(o, nullptr);
    else
      b.build(o, nullptr);
  }
  b.resolve_refs();
  if (problems.size() != before) {
    b.remove_all();
    return false;
  }
  if (roots_out) *roots_out = b.ctx().file_roots;
  return true;
}

Object* build_template_json(World& w, const Json& object, const std::string& name, Object* parent,
                            std::vector<DataProblem>& problems) {
  size_t before = problems.size();
  Builder b(w, problems);
  b.ctx().file = "templates/" + name + ".json";
  Json j = object;
  make_refs_local(j);
  j["__scope"] = true;
  Object* root = b.build(j, parent);
  b.resolve_refs();
  if (!root || problems.size() != before) {
    if (root) w.destroy(root);
    return nullptr;
  }
  w.remember_source(root->id(), std::make_shared<const Json>(std::move(j)));
  return root;
}

Object* build_template(World& w, const std::string& name, Object* parent,
                       std::vector<DataProblem>& problems) {
  std::string file = "templates/" + name + ".json";
  std::string err;
  auto j = data_json(file, &err);
  if (!j) {
    problems.push_back({file, "", "", "", err});
    return nullptr;
  }
  return build_template_json(w, *j, name, parent, problems);
}

std::vector<std::string> list_data_names(std::string_view kind) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(data_dir() + "/" + std::string(kind), ec))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<DataProblem> check_all_data(const std::vector<std::string>& scenes) {
  std::vector<DataProblem> problems;
  auto semantic = [&](World& w, const std::string& file) {
    for (Object* r : w.roots()) {
      std::vector<Component*> comps;
      r->get_all_in_children(comps, true);
      for (Component* c : comps) {
        std::vector<std::pair<std::string, std::string>> found;
        c->check_data(found);
        for (auto& [field, msg] : found)
          problems.push_back({file, c->object().path(), std::string(c->type_name()), field, msg});
      }
    }
  };
  for (const std::string& s : scenes) {
    World scratch;
    scratch.begin_build();
    if (build_scene(scratch, s, problems)) semantic(scratch, "scenes/" + s + ".json");
    scratch.end_build();
  }
  for (const std::string& t : list_data_names("templates")) {
    World scratch;
    scratch.begin_build();
    if (build_template(scratch, t, nullptr, problems))
      semantic(scratch, "templates/" + t + ".json");
    scratch.end_build();
  }
  return problems;
}

}  // namespace eng
