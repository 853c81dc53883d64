#pragma once
// The content tables of data/ (materials.json, trucks.json, house_kinds.json, roads.json,
// town_plots.json): what the code needs of each row, read once from the data folder in
// force at first use. The scenes carry the rest, written from the same tables by
// scripts/gen-data.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/resource_catalogue.h"
#include "engine/scene/data_problem.h"

namespace hv {

// Where the chase camera sits behind a truck.
struct TruckCamera {
  float distance = 0, height = 0, rotation_damping = 0, height_damping = 0;
};

struct TruckInfo {
  int index = 0;                      // the catalogue index
  std::string name;                   // the truck's name and its model's template
  std::string tagged_name;            // the model's object tagged "Player"
  std::string text_key;               // its name in the language table
  std::string size_class;             // its model's size class: small, medium, big
  std::optional<TruckCamera> camera;  // none: the road scene's own
  std::string engine_sound;
  bool free_from_start = false;  // every player owns it from the first garage visit
};

struct HouseKindInfo {
  int index = 0;  // buying_house_id
  std::string template_name;
  std::string text_key;  // its name in the house shop
};

struct RoadInfo {
  int index = 0;  // position in the road list; build index 2 + index
  std::string scene;
  bool tutorial = false;
};

struct VipPlotInfo {
  int plot = 0;        // house_id
  int house_kind = 0;  // the kind it counts as
};

struct Content {
  std::vector<ResourceInfo> materials;
  std::vector<TruckInfo> trucks;
  std::vector<HouseKindInfo> house_kinds;
  std::vector<RoadInfo> roads;
  std::vector<VipPlotInfo> vip_plots;
  std::vector<eng::DataProblem> problems;  // what the tables lack, by file, row and field
};

// The tables, read on first use.
const Content& content();
// Reads them again from the data folder in force (tests that bring their own tables).
void reload_content();

// Truck rows by name, or by the name of the model's tagged object; nullptr for none.
const TruckInfo* truck_by_name(std::string_view name);
const TruckInfo* truck_by_tagged_name(std::string_view name);
// Index of a VIP plot among the VIP plots (their pictures follow the house kinds'); -1.
int vip_plot_index(int house_id);
// A text key that some row of the tables names (a truck's, material's or house kind's).
bool is_content_text_key(std::string_view key);
// A crate limit field that some material row names.
bool is_limit_field(std::string_view name);

// Registers the game's icons and sounds with the engine, from the tables (the game does
// before its first scene; again after the tables are read anew).
void register_game_content();
// Every fault of the tables: their rows, the icon recipes, the sounds, and what a row
// names in another table (a truck's engine sound). What --check-data prints first.
std::vector<eng::DataProblem> content_data_problems();

}  // namespace hv
