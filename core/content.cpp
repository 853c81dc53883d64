/*
 * Turns five JSON tables into one Content value, collecting faults as it goes instead of stopping
 * at the first. rows_of opens a table, a Row reads the fields of one entry by dotted path, and
 * unique looks for repeated values once the rows are in. read_all runs the readers in order, the
 * VIP plots after the house kinds they are checked against. The result lives in one static object
 * filled on first access; the lookups search it row by row, and reload_content replaces its
 * contents.
 */
#include "core/content.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/game_icons.h"
#include "core/game_sounds.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/scene/world.h"

namespace hv {
namespace {

using eng::Json;
using C = CargoController;

// The crate limits the design gives CargoController as members; a later material's limit
// is a keyed field of the same component.
const std::map<std::string, int32_t C::*, std::less<>>& limit_members() {
  static const std::map<std::string, int32_t C::*, std::less<>> m = {
      {"woods_max", &C::woods_max},
      {"coal_max", &C::coal_max},
      {"iron_max", &C::iron_max},
      {"clay_max", &C::clay_max},
      {"rock_max", &C::rock_max},
      {"brick_max", &C::brick_max},
      {"iron_beam_max", &C::iron_beam_max},
      {"cement_max", &C::cement_max},
      {"piles_max", &C::piles_max},
      {"cinder_block_max", &C::cinder_block_max},
      {"furniture_max", &C::furniture_max},
      {"marble_max", &C::marble_max},
      {"electrik_max", &C::electrik_max},
      {"tile_max", &C::tile_max},
      {"roof_tiles_max", &C::roof_tiles_max},
      {"paint_max", &C::paint_max}};
  return m;
}

// Reads the fields of one row, noting each one missing or of the wrong kind.
class Row {
 public:
  // Keeps references to the content and the JSON, copying neither, so a Row must not outlive the
  // `keep` pointer that holds the parsed file.
  Row(Content& c, std::string file, std::string label, const Json& j)
      : c_(c), file_(std::move(file)), label_(std::move(label)), j_(j) {}

  // Walks a dotted path one key at a time. For "cargo.crates" the first pass takes "cargo" (dot at
  // 5), the second starts at 6, takes "crates" and stops. A step into something that is no object
  // gives nullptr, so a "cargo" that is a number makes "cargo.crates" count as missing.
  const Json* at(std::string_view path) const {
    const Json* v = &j_;
    size_t from = 0;
    while (v && from <= path.size()) {
      size_t dot = path.find('.', from);
      std::string part(
          path.substr(from, dot == std::string_view::npos ? path.size() - from : dot - from));
      v = v->is_object() && v->contains(part) ? &(*v)[part] : nullptr;
      if (dot == std::string_view::npos) break;
      from = dot + 1;
    }
    return v;
  }
  bool has(std::string_view path) const { return at(path) != nullptr; }
  std::string text(std::string_view path) {
    const Json* v = at(path);
    // A bad field yields an empty string and a noted problem; the row is still kept, so one pass
    // can report several faults.
    if (v && v->is_string()) return v->get<std::string>();
    problem(path, v ? "expected a string" : "missing");
    return {};
  }
  int whole(std::string_view path) {
    const Json* v = at(path);
    if (v && v->is_number_integer()) return v->get<int>();
    problem(path, v ? "expected a whole number" : "missing");
    return 0;
  }
  float number(std::string_view path) {
    const Json* v = at(path);
    if (v && v->is_number()) return v->get<float>();
    problem(path, v ? "expected a number" : "missing");
    return 0;
  }
  bool flag(std::string_view path, bool otherwise) {
    const Json* v = at(path);
    // Absence is allowed here, unlike in the readers above: it gives the default without a
    // problem.
    if (!v) return otherwise;
    if (v->is_boolean()) return v->get<bool>();
    problem(path, "expected true or false");
    return otherwise;
  }
  void problem(std::string_view field, std::string message) {
    c_.problems.push_back({file_, label_, "", std::string(field), std::move(message)});
  }

 private:
  Content& c_;
  std::string file_, label_;
  const Json& j_;
};

// The rows of a table file: the list under `key`, each row an object.
const Json* rows_of(Content& c, const std::string& file, const char* key,
                    std::shared_ptr<const Json>& keep) {
  std::string err;
  keep = eng::data_json(file, &err);
  if (!keep) {
    c.problems.push_back({file, "", "", "", err.empty() ? "missing" : err});
    return nullptr;
  }
  if (!keep->is_object() || !keep->contains(key) || !(*keep)[key].is_array()) {
    c.problems.push_back({file, "", "", key, "needs a list of rows"});
    return nullptr;
  }
  const Json* rows = &(*keep)[key];
  // Such entries are reported once here; the readers then skip them without a word.
  for (size_t i = 0; i < rows->size(); ++i)
    if (!(*rows)[i].is_object())
      c.problems.push_back({file, "row " + std::to_string(i), "", "", "a row is an object"});
  return rows;
}

// Reports a value when it turns up again, so three equal rows give two problems, labelled with the
// value and not the row number. Rows whose text was missing hold an empty string, so two of them
// are reported as a repeat as well.
template <class T, class F>
void unique(Content& c, const std::string& file, const std::vector<T>& rows, const char* what,
            F field) {
  std::set<std::string> seen;
  for (const T& r : rows)
    if (!seen.insert(field(r)).second)
      c.problems.push_back({file, field(r), "", what, "used by two rows"});
}

void read_materials(Content& c) {
  std::shared_ptr<const Json> keep;
  const Json* rows = rows_of(c, "materials.json", "materials", keep);
  if (!rows) return;
  for (size_t i = 0; i < rows->size(); ++i) {
    if (!(*rows)[i].is_object()) continue;
    Row row(c, "materials.json", "row " + std::to_string(i), (*rows)[i]);
    ResourceInfo r;
    // The index is the row's place in the file, not in c.materials: if row 1 is no object, row 2
    // keeps index 2 but lands at position 1.
    r.index = static_cast<int>(i);
    r.code = row.text("code");
    r.name_key = row.text("name_key");
    r.text_key = row.text("text_key");
    r.cargo_object = row.text("cargo.object");
    r.crate_prefix = row.text("cargo.crate_prefix");
    r.crate_count = row.whole("cargo.crates");
    r.limit_name = row.text("limit_field");
    auto m = limit_members().find(r.limit_name);
    // A name without a CargoController member is no fault: the pointer stays null and limit_name
    // still holds the keyed field's name.
    r.limit_field = m == limit_members().end() ? nullptr : m->second;
    if (r.crate_count < 0) row.problem("cargo.crates", "must not be negative");
    c.materials.push_back(std::move(r));
  }
  const std::string f = "materials.json";
  unique(c, f, c.materials, "code", [](const ResourceInfo& r) { return r.code; });
  unique(c, f, c.materials, "name_key", [](const ResourceInfo& r) { return r.name_key; });
  unique(c, f, c.materials, "text_key", [](const ResourceInfo& r) { return r.text_key; });
  unique(c, f, c.materials, "limit_field", [](const ResourceInfo& r) { return r.limit_name; });
  unique(c, f, c.materials, "cargo.object", [](const ResourceInfo& r) { return r.cargo_object; });
  if (c.materials.size() < static_cast<size_t>(kBasicResourcesKnown))
    c.problems.push_back({f, "", "", "materials",
                          "the game knows the first " + std::to_string(kBasicResourcesKnown) +
                              " materials by name: the table needs them"});
}

void read_trucks(Content& c) {
  std::shared_ptr<const Json> keep;
  const Json* rows = rows_of(c, "trucks.json", "trucks", keep);
  if (!rows) return;
  for (size_t i = 0; i < rows->size(); ++i) {
    if (!(*rows)[i].is_object()) continue;
    Row row(c, "trucks.json", "row " + std::to_string(i), (*rows)[i]);
    TruckInfo t;
    t.index = static_cast<int>(i);
    t.name = row.text("name");
    // The uniqueness check below runs on the resulting value, so a name used as the fallback can
    // clash with another row's explicit tagged name.
    t.tagged_name = row.has("model.tagged_name") ? row.text("model.tagged_name") : t.name;
    t.text_key = row.text("text_key");
    t.size_class = row.text("model.class");
    t.engine_sound = row.text("engine_sound");
    // has() comes first so that a row without garage_state is no problem. A state other than
    // "free" is accepted and leaves the flag false.
    t.free_from_start = row.has("garage_state") && row.text("garage_state") == "free";
    // The camera is optional as a whole: once the key is there, a missing number among the four is
    // reported and read as 0.
    if (row.has("camera")) {
      TruckCamera cam;
      cam.distance = row.number("camera.distance");
      cam.height = row.number("camera.height");
      cam.rotation_damping = row.number("camera.rotation_damping");
      cam.height_damping = row.number("camera.height_damping");
      t.camera = cam;
    }
    c.trucks.push_back(std::move(t));
  }
  const std::string f = "trucks.json";
  if (c.trucks.empty()) c.problems.push_back({f, "", "", "trucks", "the game needs a truck"});
  unique(c, f, c.trucks, "name", [](const TruckInfo& t) { return t.name; });
  unique(c, f, c.trucks, "model.tagged_name", [](const TruckInfo& t) { return t.tagged_name; });
  unique(c, f, c.trucks, "text_key", [](const TruckInfo& t) { return t.text_key; });
}

void read_house_kinds(Content& c) {
  std::shared_ptr<const Json> keep;
  const Json* rows = rows_of(c, "house_kinds.json", "house_kinds", keep);
  if (!rows) return;
  for (size_t i = 0; i < rows->size(); ++i) {
    if (!(*rows)[i].is_object()) continue;
    Row row(c, "house_kinds.json", "row " + std::to_string(i), (*rows)[i]);
    HouseKindInfo h;
    h.index = static_cast<int>(i);
    h.template_name = row.text("template");
    h.text_key = row.text("text_key");
    c.house_kinds.push_back(std::move(h));
  }
  const std::string f = "house_kinds.json";
  if (c.house_kinds.empty()) c.problems.push_back({f, "", "", "house_kinds", "no house kind"});
  // Just the text key has to be unique; two kinds may use the same template.
  unique(c, f, c.house_kinds, "text_key", [](const HouseKindInfo& h) { return h.text_key; });
}

void read_roads(Content& c) {
  std::shared_ptr<const Json> keep;
  const Json* rows = rows_of(c, "roads.json", "roads", keep);
  if (!rows) return;
  for (size_t i = 0; i < rows->size(); ++i) {
    if (!(*rows)[i].is_object()) continue;
    Row row(c, "roads.json", "row " + std::to_string(i), (*rows)[i]);
    RoadInfo r;
    r.index = static_cast<int>(i);
    r.scene = row.text("scene");
    r.tutorial = row.flag("tutorial", false);
    c.roads.push_back(std::move(r));
  }
  if (c.roads.empty())
    c.problems.push_back({"roads.json", "", "", "roads", "the game needs a road"});
  unique(c, "roads.json", c.roads, "scene", [](const RoadInfo& r) { return r.scene; });
}

void read_vip_plots(Content& c) {
  std::shared_ptr<const Json> keep;
  const Json* rows = rows_of(c, "town_plots.json", "vip_plots", keep);
  if (!rows) return;
  for (size_t i = 0; i < rows->size(); ++i) {
    if (!(*rows)[i].is_object()) continue;
    Row row(c, "town_plots.json", "VIP row " + std::to_string(i), (*rows)[i]);
    VipPlotInfo v;
    v.plot = row.whole("plot");
    v.house_kind = row.whole("house_kind");
    // Needs c.house_kinds filled already. With 4 kinds, 0 to 3 pass and 4 is reported; with none
    // read, every VIP row is. The row is kept either way.
    if (v.house_kind < 0 || v.house_kind >= static_cast<int>(c.house_kinds.size()))
      row.problem("house_kind", "no such house kind");
    c.vip_plots.push_back(v);
  }
}

Content read_all() {
  Content c;
  read_materials(c);
  read_trucks(c);
  read_house_kinds(c);
  read_roads(c);
  read_vip_plots(c);
  for (const eng::DataProblem& p : c.problems) eng::log_problem("content: " + p.text());
  return c;
}

Content& storage() {
  // Filled by the first call, so the data folder must be in force before any code asks for
  // content.
  static Content c = read_all();
  return c;
}

}  // namespace

const Content& content() {
  return storage();
}

void reload_content() {
  // Assigns into the same object: a reference from content() stays good and shows the new tables,
  // while pointers to rows taken before must not be used again.
  storage() = read_all();
}

const TruckInfo* truck_by_name(std::string_view name) {
  // The first match wins if a name was repeated; the pointer holds until reload_content.
  for (const TruckInfo& t : content().trucks)
    if (t.name == name) return &t;
  return nullptr;
}

const TruckInfo* truck_by_tagged_name(std::string_view name) {
  for (const TruckInfo& t : content().trucks)
    if (t.tagged_name == name) return &t;
  return nullptr;
}

int vip_plot_index(int house_id) {
  const auto& v = content().vip_plots;
  // The result is a position in the list, not a plot number: with plots 7 and 12, house 12 gives 1
  // and house 8 gives -1. For a repeated plot the first row wins.
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].plot == house_id) return static_cast<int>(i);
  return -1;
}

bool is_content_text_key(std::string_view key) {
  // Rows with a missing text_key hold an empty string, which an empty key would match.
  if (key.empty()) return false;
  const Content& c = content();
  for (const auto& r : c.materials)
    if (r.text_key == key) return true;
  for (const auto& t : c.trucks)
    if (t.text_key == key) return true;
  for (const auto& h : c.house_kinds)
    if (h.text_key == key) return true;
  return false;
}

void register_game_content() {
  register_game_icons();
  register_game_sounds();
}

std::vector<eng::DataProblem> content_data_problems() {
  // A copy, so that the faults added below do not pile up in the stored content from call to call.
  std::vector<eng::DataProblem> all = content().problems;
  all.insert(all.end(), game_icon_problems().begin(), game_icon_problems().end());
  all.insert(all.end(), game_sound_problems().begin(), game_sound_problems().end());
  std::vector<std::string> sounds = game_sound_names();
  // Checked here and not while reading, because the sound names come from another table. The index
  // is the file's row number, so the label matches those of read_trucks.
  for (const TruckInfo& t : content().trucks)
    if (std::find(sounds.begin(), sounds.end(), t.engine_sound) == sounds.end())
      all.push_back({"trucks.json", "row " + std::to_string(t.index), "", "engine_sound",
                     "no sound of data/sounds.json has that name"});
  return all;
}

bool is_limit_field(std::string_view name) {
  // Same guard as for text keys. The match is on the name rather than limit_field, so limits
  // without a C++ member are found too.
  if (name.empty()) return false;
  for (const auto& r : content().materials)
    if (r.limit_name == name) return true;
  return false;
}

}  // namespace hv
