#include "core/resource_catalogue.h"

namespace hv {
namespace {
using L = Localisation;
using C = CargoController;

// Wood is the one row whose names differ: "wood", "cargo_woods", woods_max.
const ResourceInfo kCatalogue[kResourceCount] = {
    {0, "wood", "Доска", &L::curr_res_1, "cargo_woods", "wood_", 20, &C::woods_max, "woods_max"},
    {1, "coal", "Уголь", &L::curr_res_2, "cargo_coal", "coal_", 40, &C::coal_max, "coal_max"},
    {2, "iron", "Железо", &L::curr_res_3, "cargo_iron", "iron_", 36, &C::iron_max, "iron_max"},
    {3, "clay", "Глина", &L::curr_res_4, "cargo_clay", "clay_", 40, &C::clay_max, "clay_max"},
    {4, "rock", "Камень", &L::curr_res_5, "cargo_rock", "rock_", 40, &C::rock_max, "rock_max"},
    {5, "brick", "Кирпич", &L::curr_res_6, "cargo_brick", "brick_", 40, &C::brick_max, "brick_max"},
    {6, "iron_beam", "Железная балка", &L::curr_res_7, "cargo_iron_beam", "iron_beam_", 19,
     &C::iron_beam_max, "iron_beam_max"},
    {7, "cement", "Цемент", &L::curr_res_8, "cargo_cement", "cement_", 14, &C::cement_max,
     "cement_max"},
    {8, "piles", "Свая", &L::curr_res_9, "cargo_piles", "piles_", 38, &C::piles_max, "piles_max"},
    {9, "cinder_block", "Шлакоблок", &L::curr_res_10, "cargo_cinder_block", "cinder_block_", 40,
     &C::cinder_block_max, "cinder_block_max"},
    {10, "furniture", "Мебель", &L::curr_res_11, "cargo_furniture", "furniture_", 3,
     &C::furniture_max, "furniture_max"},
    {11, "marble", "Мрамор", &L::curr_res_12, "cargo_marble", "marble_", 40, &C::marble_max,
     "marble_max"},
    {12, "electrik", "Техника", &L::curr_res_13, "cargo_electrik", "electrik_", 14,
     &C::electrik_max, "electrik_max"},
    {13, "tile", "Плитка", &L::curr_res_14, "cargo_tile", "tile_", 14, &C::tile_max, "tile_max"},
    {14, "roof_tiles", "Черепица", &L::curr_res_15, "cargo_roof_tiles", "roof_tiles_", 40,
     &C::roof_tiles_max, "roof_tiles_max"},
    {15, "paint", "Краска", &L::curr_res_16, "cargo_paint", "paint_", 40, &C::paint_max,
     "paint_max"},
};
}  // namespace

std::span<const ResourceInfo> resource_catalogue() {
  return kCatalogue;
}

const ResourceInfo* resource_at(int index) {
  return index >= 0 && index < kResourceCount ? &kCatalogue[index] : nullptr;
}

const ResourceInfo* resource_by_name_key(std::string_view name_key) {
  for (const ResourceInfo& r : kCatalogue)
    if (r.name_key == name_key) return &r;
  return nullptr;
}

const std::string* resource_display_text(const Localisation& loc, std::string_view name_key) {
  const ResourceInfo* r = resource_by_name_key(name_key);
  return r ? &(loc.*(r->display_field)) : nullptr;
}

int resource_index_of(std::string_view code) {
  const ResourceInfo* r = resource_by_code(code);
  return r ? r->index : -1;
}

const ResourceInfo* resource_by_code(std::string_view code) {
  for (const ResourceInfo& r : kCatalogue)
    if (r.code == code) return &r;
  return nullptr;
}

}  // namespace hv
