#pragma once
// The sixteen building materials: one row per resource index, tying together the code
// name, the Russian name key, the display text, the cargo model and its crates.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/cargo_controller.h"
#include "core/localisation.h"

namespace hv {

struct ResourceInfo {
  int index;                                 // 0..15, the position in every per-material list
  std::string_view code;                     // "wood", "iron_beam", ...
  std::string_view name_key;                 // "Доска", "Железная балка", ...
  std::string Localisation::*display_field;  // curr_res_<index + 1>
  std::string_view cargo_object;             // the model on the truck's bed
  std::string_view crate_prefix;             // crates are prefix + 1, 2, ...
  int crate_count;                           // crate objects the truck model holds
  int32_t CargoController::*limit_field;     // woods_max .. paint_max
  std::string_view limit_name;               // that field's name
};

inline constexpr int kResourceCount = 16;
// The first materials form the basic list; 9..15 are the upgrade materials.
inline constexpr int kBasicResourcesKnown = 10;
inline constexpr int kFirstUpgradeResource = 9;

std::span<const ResourceInfo> resource_catalogue();
// nullptr outside 0..15.
const ResourceInfo* resource_at(int index);

// The three lookups. All compare exactly (case and every byte, whole string).
// Name key to its row; nullptr when it matches none (callers keep their label).
const ResourceInfo* resource_by_name_key(std::string_view name_key);
// The displayed name of a name key in the language in force; nullptr when none matches.
const std::string* resource_display_text(const Localisation& loc, std::string_view name_key);
// Code name to resource index; -1 when it matches none (callers keep their previous index).
int resource_index_of(std::string_view code);
// Code name to its row (cargo object, crates, limit); nullptr when none matches.
const ResourceInfo* resource_by_code(std::string_view code);

}  // namespace hv
