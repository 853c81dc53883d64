/*
 * Turns scene and template JSON into trees of objects in a World. data_json() hands out parsed
 * files through one shared cache; a Builder then walks the JSON depth first, making objects,
 * merging template instances and running generators, while references are collected and filled in
 * once the tree stands. Faults are gathered as DataProblem entries instead of thrown, and a build
 * that adds even one is removed from the world again. The cache, the failure list and the prefetch
 * list are unlocked statics for the main thread; workers run parse_data_file() alone.
 */
#include "engine/scene/loader.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/platform/log.h"
#include "engine/platform/source_tree.h"
#include "engine/scene/json.h"
#include "engine/scene/types.h"

namespace eng {
namespace {

// Set up on the first call: HAULVILLE_DATA wins, but an empty value counts as unset and falls back
// to the source tree's data folder.
std::string& data_dir_storage() {
  static std::string dir = [] {
    if (const char* env = std::getenv("HAULVILLE_DATA"); env && *env) return std::string(env);
    return source_tree() + "/data";
  }();
  return dir;
}

// Keyed by the path relative to the data folder, so the entries mean something only for the
// current folder. The values are shared and const: a caller that still holds one keeps it alive
// after the cache is cleared.
std::map<std::string, std::shared_ptr<const Json>, std::less<>>& cache() {
  static std::map<std::string, std::shared_ptr<const Json>, std::less<>> c;
  return c;
}
std::map<std::string, std::string, std::less<>>& failures() {
  static std::map<std::string, std::string, std::less<>> f;
  return f;
}

// "//" is a comment; "generated_by" names the tool that wrote a file: neither is read.
const std::set<std::string, std::less<>>& object_keys() {
  // A key that build_object() learns to read must be added here too, or each use of it is reported
  // as unknown.
  static const std::set<std::string, std::less<>> keys{
      "name",       "tag",      "active",   "position", "rotation", "scale",
      "components", "children", "template", "keep",     "//",       "generated_by"};
  return keys;
}
const std::set<std::string, std::less<>>& generator_keys() {
  static const std::set<std::string, std::less<>> keys{"count", "first",  "name", "grid",
                                                       "step",  "origin", "//"};
  return keys;
}

// Template content refers to its own objects: mark those references local.
void make_refs_local(Json& j) {
  if (j.is_object()) {
    // Only an object whose single key is "ref" with a string value counts: {"ref": "wheel"}
    // becomes {"local_ref": "wheel"}, while {"ref": "wheel", "x": 1} is walked like other data.
    // Marking a tree a second time changes nothing.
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

// What copying a JSON value costs: its values, a string weighing one per 32 bytes.
size_t json_weight(const Json& root) {
  // Walks with its own stack instead of recursion. {"a": [1, "x"]} weighs 4: the object, the list
  // and its two values; a string of 100 bytes weighs 1 + 100 / 32 = 4. Long keys add weight by the
  // same division, but no base value of their own.
  size_t n = 0;
  std::vector<const Json*> todo{&root};
  while (!todo.empty()) {
    const Json* j = todo.back();
    todo.pop_back();
    ++n;
    if (j->is_string()) n += j->get_ref<const std::string&>().size() / 32;
    if (j->is_object())
      for (auto& [k, v] : j->items()) {
        n += k.size() / 32;
        todo.push_back(&v);
      }
    else if (j->is_array())
      for (const Json& v : *j) todo.push_back(&v);
  }
  return n;
}

// The deepest nesting of lists and objects in a JSON text, outside strings; stops
// counting past `limit`.
int json_text_depth(std::string_view text, int limit) {
  // Counts brackets without checking that they pair up; the parser rejects a mismatch later.
  // [{"a": "]["}] gives 2, as the brackets inside the string are skipped.
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // The character after a backslash is stepped over, so an escaped quote does not end the
      // string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// A JSON number as a float, refused when it is not finite or outside the float's range.
bool finite_float(const Json& j, float& out) {
  if (!j.is_number()) return false;
  // Tested as a double before the cast, since converting a value beyond the float's range is
  // undefined. 1e39 is a finite double but is refused here. `out` is left alone on failure.
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return false;
  out = static_cast<float>(d);
  return true;
}

// Exactly n numbers in float range; an error text otherwise.
std::string read_vec(const Json& j, float* out, int n, const char* what) {
  // The numbers are written as they are read, so after an error `out` may hold some of them;
  // callers must not use it then. Those that pass &v.x rely on a vec3 being three floats in a row.
  if (!j.is_array() || j.size() != static_cast<size_t>(n)) return std::string("expected ") + what;
  for (int i = 0; i < n; ++i)
    if (!finite_float(j[static_cast<size_t>(i)], out[i]))
      return std::string("expected ") + what + " (each within the float's range)";
  return {};
}

// A whole JSON number within [low, high].
bool whole_in(const Json& j, long long low, long long high, long long& out) {
  // The unsigned case comes first because is_number_integer() is true for unsigned values as well.
  // Comparing before the cast matters: 18446744073709551615 would turn into -1 and could pass a
  // range that allows negatives. `high` must not be negative. 2.0 is refused, being stored as a
  // float.
  if (j.is_number_unsigned()) {
    auto u = j.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(high)) return false;
    out = static_cast<long long>(u);
  } else if (j.is_number_integer()) {
    out = j.get<long long>();
  } else {
    return false;
  }
  return out >= low && out <= high;
}

// Builds the objects of one data file. Call build() or generate() for each top entry, then
// resolve_refs(); the object count, copying budget and problem limit run over the Builder's whole
// life, so a second file needs a new one. Once stopped_ is set it stays set, and each later
// build() or generate() returns at once.
class Builder {
 public:
  // The problem list may already hold entries from earlier files, as in check_all_data(), so its
  // length at the start is kept and only this build's own problems count towards the limit.
  Builder(World& w, std::vector<DataProblem>& problems) : w_(w), first_problem_(problems.size()) {
    ctx_.world = &w;
    ctx_.problems = &problems;
  }
  LoadContext& ctx() { return ctx_; }
  // True once a limit stopped the build: nothing more is made.
  bool stopped() const { return stopped_; }

  // One object, or a template instance; scope_root: the root of a template's tree, which
  // its local references start from.
  Object* build(const Json& j_in, Object* parent, bool scope_root = false) {
    if (stopped_) return nullptr;
    if (ctx_.problems->size() - first_problem_ >= kMaxProblems) {
      // The names are cleared so that this last message speaks for the file, not for whichever
      // object came next.
      ctx_.object.clear();
      ctx_.component.clear();
      ctx_.field.clear();
      ctx_.problem(std::to_string(kMaxProblems) + " problems: the rest of the file is not read");
      stopped_ = true;
      return nullptr;
    }
    if (!j_in.is_object()) {
      ctx_.object = parent ? parent->path() + "/?" : "?";
      ctx_.component.clear();
      ctx_.field.clear();
      ctx_.problem("an object must be a JSON object, got " + json_kind(j_in));
      return nullptr;
    }
    if (j_in.contains("template")) {
      Json expanded;
      if (!expand(j_in, parent, expanded)) return nullptr;
      // Raised only while the expanded tree is built, so it counts templates inside templates and
      // not instances side by side. The expanded root is always a scope root, whatever the caller
      // passed.
      ++template_depth_;
      Object* o = build_object(expanded, parent, true);
      --template_depth_;
      return o;
    }
    return build_object(j_in, parent, scope_root);
  }

  // A generator's copies under parent (nullptr: top objects of the file).
  void generate(const Json& g_in, Object* parent) {
    // Checks all settings first and makes copies only when they hold, so a bad generator reports
    // its faults once instead of once per copy.
    if (stopped_) return;
    ctx_.object = parent ? parent->path() : "";
    ctx_.component.clear();
    ctx_.field.clear();
    const Json& g = g_in["generate"];
    auto obj = g_in.find("object");
    if (!g.is_object() || obj == g_in.end() || !obj->is_object()) {
      field_problem("generate", "a generator needs \"generate\": {...} and \"object\": {...}");
      return;
    }
    for (auto& [k, v] : g_in.items())
      if (k != "generate" && k != "object" && k != "//")
        field_problem(k, "unknown generator key \"" + k + "\"");
    // Counted from here: a fault in the settings below prevents the copies, whereas an unknown key
    // beside "generate" is reported and the copies are still built and checked.
    size_t before = ctx_.problems->size();
    for (auto& [k, v] : g.items())
      if (!generator_keys().count(k)) field_problem("generate." + k, "unknown generator key");
    // A missing key gives the default silently; a wrong value gives the default plus a problem, so
    // the remaining settings can still be checked in the same pass.
    auto whole = [&](const char* key, long long low, long long high, long long dflt) {
      auto it = g.find(key);
      if (it == g.end()) return dflt;
      long long v = 0;
      if (!whole_in(*it, low, high, v)) {
        field_problem(std::string("generate.") + key,
                      "expected a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", got " + shown(*it));
        return dflt;
      }
      return v;
    };
    long long count = whole("count", 0, kMaxGenerateCount, 0);
    long long first = whole("first", -kMaxGenerateNumber, kMaxGenerateNumber, 1);
    std::string pattern = "item_{n}";
    if (auto it = g.find("name"); it != g.end()) {
      if (it->is_string())
        pattern = it->get<std::string>();
      else
        field_problem("generate.name", "expected a name with {n}, got " + json_kind(*it));
    }
    long long grid[3] = {1, 1, 1};
    if (auto it = g.find("grid"); it != g.end()) {
      bool ok = it->is_array() && it->size() == 3;
      for (size_t i = 0; ok && i < 3; ++i) ok = whole_in((*it)[i], 1, kMaxGenerateCount, grid[i]);
      if (!ok)
        field_problem("generate.grid", "expected a list of 3 whole numbers from 1 to " +
                                           std::to_string(kMaxGenerateCount));
      else if (grid[0] * grid[1] * grid[2] > kMaxGenerateCount)
        field_problem("generate.grid",
                      "the grid has more than " + std::to_string(kMaxGenerateCount) + " cells");
    }
    glm::vec3 step(0), origin(0);
    for (auto [key, out] : {std::pair{"step", &step}, std::pair{"origin", &origin}})
      if (auto it = g.find(key); it != g.end()) {
        std::string e = read_vec(*it, &out->x, 3, "a list of 3 numbers");
        if (!e.empty()) field_problem(std::string("generate.") + key, e);
      }
    // With first 5 and count 3 the copies are numbered 5, 6 and 7, so the last number is first +
    // count - 1.
    if (first + count - 1 > kMaxGenerateNumber)
      field_problem("generate.first", "the last number " + std::to_string(first + count - 1) +
                                          " is above " + std::to_string(kMaxGenerateNumber));
    if (ctx_.problems->size() != before) return;
    // A first test that counts one object per copy, before anything is copied. Children inside the
    // copies are counted by build_object() as they are made.
    if (objects_ + static_cast<size_t>(count) > kMaxObjects) {
      field_problem("generate.count", "the copies would make more than " +
                                          std::to_string(kMaxObjects) + " objects in one file");
      stopped_ = true;
      return;
    }
    // The whole cost is charged up front: an object weighing 40 with count 100 spends 4000 of the
    // budget before the first copy.
    if (!charge(json_weight(*obj) * static_cast<size_t>(count), "generate.count")) return;
    const long long nx = grid[0], nz = grid[2];
    for (long long k = 0; k < count && !stopped_; ++k) {
      // Each round starts from a fresh copy because its "name" and "position" are overwritten;
      // values the file gives for those two are replaced.
      Json o = *obj;
      std::string name = pattern;
      const std::string n = std::to_string(first + k);
      // Every {n} in the pattern is replaced, and the search resumes after the inserted number.
      // "item_{n}" with first 1 gives item_1, item_2 and so on; a pattern without {n} gives all
      // copies the same name.
      for (size_t at = 0; (at = name.find("{n}", at)) != std::string::npos; at += n.size())
        name.replace(at, 3, n);
      o["name"] = std::move(name);
      // Cells fill along x, then z, then y. With grid [3, 2, 2], copy 7 lands at x = 7 % 3 = 1, y
      // = 7 / 6 = 1, z = (7 / 3) % 2 = 0; a step of (2, 1, 2) from origin 0 puts it at (2, 1, 0).
      glm::vec3 cell(static_cast<float>(k % nx), static_cast<float>(k / (nx * nz)),
                     static_cast<float>((k / nx) % nz));
      glm::vec3 p = origin + step * cell;
      o["position"] = Json::array({p.x, p.y, p.z});
      build(o, parent);
      // build() leaves the copy's own path in the context, so the parent's is put back for later
      // messages.
      ctx_.object = parent ? parent->path() : "";
    }
  }

  // Reports under another field name and then restores the current one; the object and component
  // in the context are used as they stand.
  void field_problem(const std::string& field, const std::string& msg) {
    std::string saved = ctx_.field;
    ctx_.field = field;
    ctx_.problem(msg);
    ctx_.field = saved;
  }

  // Fills in references once every object of the file exists.
  void resolve_refs() {
    // The file's top objects by name, in file order: a scene of many objects with many
    // references looks each one up in its own name's list only.
    std::unordered_map<std::string_view, std::vector<ObjectId>> tops;
    // The name table serves only references without a scope, and is not filled when the file has
    // no references.
    if (!ctx_.refs.empty())
      for (ObjectId id : ctx_.file_roots)
        if (Object* r = w_.get(id)) tops[r->name()].push_back(id);
    // A scoped reference starts at its template's root, where "." or an empty path means the root
    // itself. Others start at the file's top objects: "yard/gate/lamp" looks up "yard" and then
    // the child path "gate/lamp". When several top objects share a name, the first in file order
    // that has the rest of the path wins. A miss is reported and the others still resolve.
    for (auto& p : ctx_.refs) {
      Object* target = nullptr;
      if (p.scope) {
        Object* root = w_.get(p.scope);
        if (root) target = (p.path == "." || p.path.empty()) ? root : root->find_child(p.path);
      } else {
        std::string_view path = p.path;
        size_t slash = path.find('/');
        auto named = tops.find(path.substr(0, slash));
        if (named != tops.end())
          for (ObjectId id : named->second) {
            Object* r = w_.get(id);
            if (!r) continue;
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
    // Runs after the loop above because a check reads the id that loop fills in. A target that
    // cannot be found is passed over here.
    for (auto& c : ctx_.checks) {
      Object* o = w_.get(*c.target);
      if (o && !c.test(*o))
        ctx_.problems->push_back(
            {c.where[0], c.where[1], c.where[2], c.where[3], "\"" + o->path() + "\": " + c.what});
    }
  }

  // Works from the list of top objects, so it does not reach a tree that was built under an
  // existing parent; build_template_json() destroys its root itself. Looking ids up again skips
  // objects that are already gone.
  void remove_all() {
    for (ObjectId id : ctx_.file_roots)
      if (Object* o = w_.get(id)) w_.destroy(o);
  }

 private:
  // A short form of a value for a message.
  static std::string shown(const Json& j) {
    if (j.is_number()) return j.dump();
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      // Dumped through JSON for its quotes and escapes. The replace handler keeps bytes that are
      // not valid UTF-8 from throwing. Longer strings are described by kind alone, which keeps
      // messages short.
      if (s.size() <= 40) return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return json_kind(j);
  }

  // Spends part of the copying budget; false (and the build stops) when it runs out.
  bool charge(size_t weight, const std::string& field) {
    copied_ += weight;
    if (copied_ <= kMaxCopiedValues) return true;
    field_problem(field, "templates and generators would copy more than " +
                             std::to_string(kMaxCopiedValues) + " values in one file");
    stopped_ = true;
    return false;
  }

  // Expands a template instance: the template's tree with the file's overrides.
  bool expand(const Json& j, Object* parent, Json& out) {
    const Json& tn = j["template"];
    std::string name = tn.is_string() ? tn.get<std::string>() : "";
    // The object does not exist yet, so its path for messages is pieced together: the instance's
    // own name if it has one, else the template's name, else "?".
    ctx_.object = (parent ? parent->path() + "/" : std::string()) +
                  (j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>()
                   : name.empty()                              ? std::string("?")
                                                               : name);
    ctx_.component.clear();
    ctx_.field = "template";
    if (name.empty()) {
      ctx_.problem("\"template\" must name a template");
      return false;
    }
    if (template_depth_ >= kMaxTemplateNesting) {
      ctx_.problem("templates nest more than " + std::to_string(kMaxTemplateNesting) +
                   " deep (a template that contains itself?)");
      // Ends the whole build, not just this instance: a template that lists itself several times
      // would otherwise branch again at every level.
      stopped_ = true;
      return false;
    }
    std::string err;
    auto t = data_json("templates/" + name + ".json", &err);
    if (!t) {
      ctx_.problem("template \"" + name + "\": " + err);
      return false;
    }
    if (!t->is_object()) {
      ctx_.problem("template \"" + name + "\": the file must hold one object, got " +
                   json_kind(*t));
      return false;
    }
    // Weighed once per template file. The address works as a key because data_json() returns the
    // same cached value each time, so the cache must not be cleared during a build.
    auto [it, fresh] = weights_.try_emplace(t.get(), 0);
    if (fresh) it->second = json_weight(*t);
    if (!charge(it->second, "template")) return false;
    out = *t;
    // Done before the overrides are merged, so a "ref" written in the instance is not marked local
    // by this call and keeps the meaning it has in its own file.
    make_refs_local(out);
    ctx_.field.clear();
    // Components merge field by field, children are appended after the template's, and other keys
    // replace the template's value. A template's {"a": 1, "b": [1, 2]} overridden by {"b": [3]}
    // gives {"a": 1, "b": [3]}: a field's value is replaced whole.
    for (auto& [k, v] : j.items()) {
      if (k == "template") continue;
      if (k == "components") {
        if (!v.is_object()) {
          field_problem("components", "expected an object of component types");
          continue;
        }
        if (!out.contains("components") || !out["components"].is_object())
          out["components"] = Json::object();
        for (auto& [type, fields] : v.items()) {
          if (!fields.is_object()) {
            ctx_.component = type;
            ctx_.problem("component fields must be a JSON object");
            ctx_.component.clear();
            continue;
          }
          // Creates the entry when the template lacks that component. Key order is kept, so added
          // types come after the template's own and attach later.
          Json& dst = out["components"][type];
          if (!dst.is_object()) dst = Json::object();
          for (auto& [f, val] : fields.items()) dst[f] = val;
        }
      } else if (k == "children") {
        if (!v.is_array()) {
          field_problem("children", "expected a list");
          continue;
        }
        if (!out.contains("children") || !out["children"].is_array())
          out["children"] = Json::array();
        for (auto& c : v) out["children"].push_back(c);
      } else {
        out[k] = v;
      }
    }
    return true;
  }

  // The early returns all come before the object is created, so nullptr means that nothing was
  // made. After that point faults are only reported and the object is returned, leaving the caller
  // to notice the new problems.
  Object* build_object(const Json& j, Object* parent, bool scope_root) {
    const std::string where = parent ? parent->path() + "/" : std::string();
    ctx_.component.clear();
    ctx_.field.clear();
    auto name_it = j.find("name");
    if (name_it == j.end() || !name_it->is_string()) {
      ctx_.object = where + "?";
      ctx_.field = "name";
      ctx_.problem("every object needs a \"name\" string");
      return nullptr;
    }
    ctx_.object = where + name_it->get<std::string>();
    if (depth_ >= kMaxObjectDepth) {
      ctx_.problem("objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep");
      stopped_ = true;
      return nullptr;
    }
    if (objects_ >= kMaxObjects) {
      ctx_.problem("the file makes more than " + std::to_string(kMaxObjects) + " objects");
      stopped_ = true;
      return nullptr;
    }
    ++objects_;
    Object* o = w_.create(name_it->get<std::string>(), parent);
    ctx_.created.push_back(o->id());
    if (!parent) ctx_.file_roots.push_back(o->id());
    // Pushed before any component is read, so that local references in this object and below can
    // start from it, and popped once its children are done. An early return added between the two
    // would leave a stale scope behind.
    if (scope_root) ctx_.scopes.push_back(o->id());
    ctx_.object = o->path();
    for (auto& [k, v] : j.items())
      if (!object_keys().count(k)) field_problem(k, "unknown object key \"" + k + "\"");
    read_transform(j, *o);
    if (auto it = j.find("tag"); it != j.end()) {
      if (it->is_string())
        o->set_tag(it->get<std::string>());
      else
        field_problem("tag", "expected a string, got " + json_kind(*it));
    }
    if (auto it = j.find("keep"); it != j.end()) {
      if (!it->is_boolean())
        field_problem("keep", "expected a boolean, got " + json_kind(*it));
      else if (it->get<bool>())
        o->keep_across_scenes();
    }
    if (auto it = j.find("components"); it != j.end()) read_components(*it, *o);
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) {
        field_problem("children", "expected a list, got " + json_kind(*it));
      } else {
        ++depth_;
        for (const Json& c : *it) {
          if (stopped_) break;
          if (c.is_object() && c.contains("generate"))
            generate(c, o);
          else
            build(c, o);
          // A child's build changes the context, and the next child or the "active" check below
          // must report under this object's path again.
          ctx_.object = o->path();
          ctx_.component.clear();
          ctx_.field.clear();
        }
        --depth_;
      }
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (it->is_boolean())
        o->set_active(it->get<bool>());
      else
        field_problem("active", "expected a boolean, got " + json_kind(*it));
    }
    if (scope_root) ctx_.scopes.pop_back();
    return o;
  }

  void read_transform(const Json& j, Object& o) {
    auto read3 = [&](const char* key, glm::vec3& out) -> bool {
      auto it = j.find(key);
      if (it == j.end()) return false;
      std::string e = read_vec(*it, &out.x, 3, "a list of 3 numbers");
      if (!e.empty()) {
        field_problem(key, e);
        return false;
      }
      return true;
    };
    glm::vec3 v;
    if (read3("position", v)) o.set_local_position(v);
    if (read3("rotation", v)) o.set_local_euler(v);
    // A single number scales evenly: 2 becomes (2, 2, 2). Anything else goes through read3, which
    // accepts a list of three and reports the rest.
    if (auto it = j.find("scale"); it != j.end() && it->is_number()) {
      float s = 0;
      if (finite_float(*it, s))
        o.set_local_scale({s, s, s});
      else
        field_problem("scale", "expected a number within the float's range");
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
      if (!fields.is_object()) {
        ctx_.problem("component fields must be a JSON object");
        continue;
      }
      // A component of that type already on the object is reused, so the fields are set on it and
      // no second one is added.
      Component* c = o.get_by_type_name(type);
      if (!c) c = o.add_by_type_name(type);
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
        // A field that fails to read is reported and the loop goes on, so one pass over the file
        // shows as many faults as possible.
        std::string e = f->read(c, value, ctx_);
        if (!e.empty()) ctx_.problem(e);
      }
    }
    ctx_.component.clear();
    ctx_.field.clear();
  }

  World& w_;
  LoadContext ctx_;
  const size_t first_problem_;
  int depth_ = 0;           // levels of objects above the one being built
  int template_depth_ = 0;  // template expansions above it
  size_t objects_ = 0;
  size_t copied_ = 0;
  bool stopped_ = false;
  std::map<const Json*, size_t> weights_;  // of the template files used, by cached file
};

}  // namespace

void LoadContext::problem(std::string message) {
  // Without a list to write to, the message is dropped.
  if (problems) problems->push_back({file, object, component, field, std::move(message)});
}

const std::string& data_dir() {
  return data_dir_storage();
}
void set_data_dir(std::string dir) {
  // Cached files, remembered failures and prefetches all belong to the old folder, and the cache
  // keys do not include the folder, so they must go with it.
  data_dir_storage() = std::move(dir);
  clear_data_cache();
}

namespace {

std::optional<std::string> read_file_in(const std::string& dir, std::string_view rel) {
  // Only plain relative paths inside the data folder.
  std::string r(rel);
  // Any ".." is refused, even inside a name such as "notes..json".
  if (r.empty() || r[0] == '/' || r.find("..") != std::string::npos) return std::nullopt;
  std::ifstream in(dir + "/" + r, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One data file read and parsed, or why it is not one. Touches nothing shared: workers
// call it too.
struct ParsedFile {
  // Null when the file could not be used, and then `why` holds the reason; on success `why` is
  // empty.
  std::shared_ptr<const Json> json;
  std::string why;
};
// The folder is passed in because data_dir() is shared state the main thread may change. The
// checks run from cheap to costly: size, then reading, then depth on the raw text, and only then
// parsing.
ParsedFile parse_data_file(const std::string& dir, std::string_view rel) {
  auto fail = [](std::string why) { return ParsedFile{nullptr, std::move(why)}; };
  std::error_code ec;
  auto bytes = std::filesystem::file_size(dir + "/" + std::string(rel), ec);
  // A failed size query, as for a missing file, is ignored here so that the read below reports it.
  // The shift turns bytes into megabytes: 8388608 >> 20 is 8.
  if (!ec && bytes > kMaxDataFileBytes)
    return fail("larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MB");
  auto text = read_file_in(dir, rel);
  if (!text) return fail("file not found");
  if (json_text_depth(*text, kMaxJsonDepth) > kMaxJsonDepth)
    return fail("lists and objects nest more than " + std::to_string(kMaxJsonDepth) +
                " levels deep");
  // Parses without exceptions, so a fault yields a discarded value, and skips comments in the
  // text.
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
    return fail(why);
  }
  return {std::make_shared<const Json>(std::move(j)), {}};
}

// Web builds without threads read a prefetched file when it is asked for.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr std::launch kWorker = std::launch::deferred;
#else
constexpr std::launch kWorker = std::launch::async;
#endif

// Files being read on workers (touched by the main thread only). A fork waits for them
// first: a child would wait for workers it does not have.
struct Prefetched {
  std::string dir, rel;
  std::future<ParsedFile> parsing;
  std::optional<ParsedFile> parsed;
  ParsedFile take() {
    // The result comes from the future, or from `parsed` if the fork handler already collected it.
    // It is moved out, so call this once and then drop the entry.
    if (parsing.valid()) parsed = parsing.get();
    return std::move(*parsed);
  }
};
std::vector<Prefetched>& prefetched() {
  static std::vector<Prefetched>* p = [] {
#if !defined(__EMSCRIPTEN__)
    // Registered once, with the list itself. The handler runs in the forking thread before the
    // fork and moves each result into `parsed`, so that the child can take() it without a worker.
    pthread_atfork(
        [] {
          for (Prefetched& f : prefetched())
            if (f.parsing.valid()) f.parsed = f.parsing.get();
        },
        nullptr, nullptr);
#endif
    // Kept to the end, as the workers' results: nothing waits at exit for a file no one read.
    return new std::vector<Prefetched>;
  }();
  return *p;
}

}  // namespace

std::optional<std::string> read_data_file(std::string_view rel) {
  return read_file_in(data_dir(), rel);
}

// Looks in the cache, then the remembered failures, then the prefetched files, and reads the file
// itself only when none has it. Either outcome is remembered. `error` is written only on failure
// and may be null.
std::shared_ptr<const Json> data_json(std::string_view rel, std::string* error) {
  auto it = cache().find(rel);
  if (it != cache().end()) return it->second;
  // A file that failed once fails the same way until the cache is cleared: a scene that
  // names a broken template thousands of times reads it once.
  auto bad = failures().find(rel);
  if (bad != failures().end()) {
    if (error) *error = bad->second;
    return nullptr;
  }
  ParsedFile f;
  auto& ahead = prefetched();
  auto early = std::find_if(ahead.begin(), ahead.end(), [&](const Prefetched& p) {
    return p.rel == rel && p.dir == data_dir();
  });
  if (early != ahead.end()) {
    f = early->take();
    ahead.erase(early);
  } else {
    f = parse_data_file(data_dir(), rel);
  }
  if (!f.json) {
    // Copied out first, because the next line moves the text into the failure list.
    if (error) *error = f.why;
    failures().emplace(std::string(rel), std::move(f.why));
    return nullptr;
  }
  cache().emplace(std::string(rel), f.json);
  return f.json;
}

void clear_data_cache() {
  cache().clear();
  failures().clear();
  // A future from std::async waits in its destructor, so this call can take as long as the reads
  // still running.
  prefetched().clear();  // (waits for the workers)
}

void prefetch_data_json(const std::vector<std::string>& rels) {
  auto& ahead = prefetched();
  for (const std::string& rel : rels) {
    // Files whose outcome is known are skipped, and so are ones already on the way, which also
    // covers a name listed twice.
    if (cache().count(rel) || failures().count(rel)) continue;
    if (std::any_of(ahead.begin(), ahead.end(),
                    [&](const Prefetched& p) { return p.rel == rel && p.dir == data_dir(); }))
      continue;
    Prefetched p{data_dir(), rel, {}, {}};
    // The worker gets its own copies of the folder and the name, so later changes on the main
    // thread do not reach it. A failure surfaces when data_json() asks for the file.
    p.parsing = std::async(kWorker, [dir = data_dir(), rel] { return parse_data_file(dir, rel); });
    ahead.push_back(std::move(p));
  }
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
    if (b.stopped()) break;
    if (o.is_object() && o.contains("generate"))
      b.generate(o, nullptr);
    else
      b.build(o, nullptr);
  }
  // After a stop many objects were never made, and resolving would report references to them as
  // missing.
  if (!b.stopped()) b.resolve_refs();
  // All or nothing: one new problem removes every top object made here. Problems that were in the
  // list beforehand do not count. `roots_out` is written only on success.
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
  if (!object.is_object()) {
    problems.push_back(
        {b.ctx().file, "", "", "", "the file must hold one object, got " + json_kind(object)});
    return nullptr;
  }
  Json j = object;
  // Works on a copy, as the caller's value may be the cached file. Marking the references local
  // matters doubly under a parent: the root is then not among the file's top objects, where a
  // plain "ref" is looked up.
  make_refs_local(j);
  Object* root = b.build(j, parent, true);
  b.resolve_refs();
  if (!root || problems.size() != before) {
    if (root) w.destroy(root);
    return nullptr;
  }
  // Moves the prepared JSON, so `j` must not be used after this. Its references are already local,
  // and building from it again would leave them as they are.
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

// Gives bare names, "crate" for crate.json, from that one folder without its subfolders. A folder
// that cannot be opened gives an empty list. Sorting is needed because directory order is
// unspecified.
std::vector<std::string> list_data_names(std::string_view kind) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(data_dir() + "/" + std::string(kind), ec))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Each scene and template is built in a world of its own, so that roots() holds just that file's
// objects. The components' own checks run only when the build succeeded, as a failed one leaves
// nothing to check. Scenes come from the caller, templates from the data folder.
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
