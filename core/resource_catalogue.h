#pragma once
// The building materials: one row of data/materials.json per resource index, tying
// together the code name, the Russian name key, the display text, the cargo model and
// its crates.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/cargo_controller.h"

namespace hv {

class Localisation;

struct ResourceInfo {
  int index = 0;             // the position in every per-material list
  std::string code;          // "wood", "iron_beam", ...
  std::string name_key;      // "Доска", "Железная балка", ...
  std::string text_key;      // the displayed name's key in the language table: res_<index + 1>
  std::string cargo_object;  // the model on the truck's bed
  std::string crate_prefix;  // crates are prefix + 1, 2, ...
  int crate_count = 0;       // crate objects the truck model holds
  std::string limit_name;    // the CargoController field of its crate limit: woods_max ..
  // That field when it is one of the sixteen members; null for a later material's.
  int32_t CargoController::*limit_field = nullptr;
};

// The first materials form the basic list (a house that is not built yet knows the names
// of these); from 9 on are the upgrade materials.
inline constexpr int kBasicResourcesKnown = 10;
inline constexpr int kFirstUpgradeResource = 9;

std::span<const ResourceInfo> resource_catalogue();
int resource_count();
// nullptr outside the catalogue.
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
