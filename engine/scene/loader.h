#pragma once
// Scene and template files: JSON read through one data-loading function.
//
// A scene file:    { "scene": "Map", "objects": [ <object>, ... ] }
// A template file: <object>            (data/templates/<name>.json)
// Either may carry "generated_by" (the tool that wrote it) and "//" (a comment): not read.
// An object:       { "name": "Place_3", "tag": "", "active": true,
//                    "position": [x,y,z], "rotation": [x,y,z] (degrees), "scale": [x,y,z] | s,
//                    "components": { "Type": { "field": value, ... } },
//                    "children": [ <object> | <generator>, ... ] }
// An instance of a template inside a file: { "template": "house_kind_0", ...overrides }:
//   name, tag, active and transform replace the template's; "components" merge field by
//   field into the template root's; "children" are added after the template's own.
// A generator makes numbered copies of one object:
//   { "generate": { "count": 40, "first": 1, "name": "box_{n}",
//                   "grid": [nx, ny, nz], "step": [dx, dy, dz], "origin": [x, y, z] },
//     "object": <object> }
//   copy k (0-based) is named with {n} = first + k and placed at
//   origin + step * (k % nx, k / (nx * nz), (k / nx) % nz): rows along x, then z, then layers up.
//   count 0..100000, first and every number {n} within +-1000000000, grid entries 1..100000.
// Field values: numbers, strings, booleans, lists; {"ref": "path"} for an object of the
// same file (a path of names from a top object; inside a template, from the template's
// root, "." being the root itself); {"template": "name"} for a template.
//
// Limits (far above what the game's data needs; a file past one is a problem, never a
// crash, a hang or a memory blow-up):
//   objects nest at most 200 levels deep (a template's objects count at their place), and
//   templates inside templates at most 16; one scene or template makes at most 100 000
//   objects; templates and generators copy at most 20 000 000 JSON values (strings
//   weighing one a 32 bytes) for one build; a data file holds at most 64 MB and nests its
//   JSON at most 512 levels. A build stops at its 100th problem (a fault copied by a
//   generator is told a hundred times, not once a copy).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/world.h"

namespace eng {

// The limits of the notes above.
inline constexpr int kMaxObjectDepth = 200;
inline constexpr int kMaxTemplateNesting = 16;
inline constexpr size_t kMaxObjects = 100000;
inline constexpr size_t kMaxCopiedValues = 20000000;
inline constexpr size_t kMaxDataFileBytes = 64u << 20;
inline constexpr int kMaxJsonDepth = 512;
inline constexpr int kMaxGenerateCount = 100000;
inline constexpr int kMaxGenerateNumber = 1000000000;
inline constexpr size_t kMaxProblems = 100;

// Where data files live (data/ of the source tree unless HAULVILLE_DATA says otherwise).
const std::string& data_dir();
void set_data_dir(std::string dir);
// The one function that reads the game's files: a path relative to the data folder.
std::optional<std::string> read_data_file(std::string_view rel_path);
// A parsed JSON data file, cached; nullptr with an error text when missing or malformed.
std::shared_ptr<const Json> data_json(std::string_view rel_path, std::string* error);
void clear_data_cache();
// Reads and parses data files on workers, for data_json to take when first asked for them
// (a window's start-up parses the first scene while the window opens). Files cached or being
// read already are left alone; a change of data folder or of the cache drops the rest.
void prefetch_data_json(const std::vector<std::string>& rel_paths);

class LoadContext {
 public:
  struct Pending {
    ObjectId* target = nullptr;
    std::string path;
    ObjectId scope;        // template root for local paths; none for file-level paths
    std::string where[4];  // file, object, component, field
  };
  struct Check {
    ObjectId* target = nullptr;
    std::function<bool(Object&)> test;
    std::string what;
    std::string where[4];
  };

  World* world = nullptr;
  bool runtime = false;  // resolve references at once (operation arguments)
  std::string file, object, component, field;
  std::vector<DataProblem>* problems = nullptr;
  std::vector<Pending> refs;
  std::vector<Check> checks;
  std::vector<ObjectId> file_roots;  // top objects made from the file being read
  std::vector<ObjectId> scopes;      // template roots being built
  std::vector<ObjectId> created;     // every object made, in order

  void problem(std::string message);
};

// Builds a scene's objects into the world (without waking them). False on bad data:
// nothing of the scene stays and every problem found is in `problems`.
bool build_scene(World& w, const std::string& scene_name, std::vector<DataProblem>& problems,
                 std::vector<ObjectId>* roots_out = nullptr);
// Builds one template's tree under `parent`; nullptr on bad data.
Object* build_template(World& w, const std::string& name, Object* parent,
                       std::vector<DataProblem>& problems);
// Builds a tree from an object's JSON as if it were a template named `name`.
Object* build_template_json(World& w, const Json& object, const std::string& name, Object* parent,
                            std::vector<DataProblem>& problems);
// Loads every scene and template into a scratch world and reports every problem.
std::vector<DataProblem> check_all_data(const std::vector<std::string>& scenes);
// Lists the data files of one kind ("scenes" or "templates") by name.
std::vector<std::string> list_data_names(std::string_view kind);

}  // namespace eng
