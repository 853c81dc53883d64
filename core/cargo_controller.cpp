/*
 * Answers how many crates of a material a delivery may carry and what one weighs, and holds the
 * storage of the class-wide delivery record. Limits are looked up through the resource catalogue,
 * which says where each one is kept, while weights come straight from a list indexed by resource.
 * check_data compares both with the catalogue, and describe registers the record, the limits and
 * the weights by name.
 */
#include "core/cargo_controller.h"

#include "core/content.h"
#include "core/resource_catalogue.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

// Static, so the record belongs to no single component. Load_Resource stores the two counts when
// "restart" is 0 and brings them back when it is 1.
std::string CargoController::load_res_name;
int32_t CargoController::load_res_count = 0;
int32_t CargoController::curr_res_count = 0;
int32_t CargoController::house_id = 0;
eng::TemplateRef CargoController::house_obj;

int32_t CargoController::limit_of(int resource_index) const {
  const ResourceInfo* r = resource_at(resource_index);
  if (!r) return 0;
  // A row with a limit_field points at one of the *_max members; the others are looked up in
  // more_max by limit_name, and a name not found there gives 0.
  if (r->limit_field) return this->*(r->limit_field);
  auto it = more_max.find(r->limit_name);
  return it == more_max.end() ? 0 : it->second;
}

float CargoController::tonn_of(int resource_index) const {
  if (resource_index < 0 || resource_index >= static_cast<int>(res_tonn.size())) return 0.0f;
  return res_tonn[static_cast<size_t>(resource_index)];
}

void CargoController::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  if (res_tonn.size() != static_cast<size_t>(resource_count()))
    problems.emplace_back("res_tonn", "needs " + std::to_string(resource_count()) +
                                          " entries, has " + std::to_string(res_tonn.size()));
  // Written as !(x > 0) so that NaN is reported too; x <= 0 would let it through.
  for (size_t i = 0; i < res_tonn.size(); ++i)
    if (!(res_tonn[i] > 0))
      problems.emplace_back("res_tonn", "entry " + std::to_string(i) + " is not positive");
  // Crates beyond the model's count do not exist, so a limit above it could never be loaded.
  for (const ResourceInfo& r : resource_catalogue()) {
    // With a crate_count of 10, a limit of 12 is reported: Load_Resource hides crates from
    // load_res_count + 1 up to 10, so 11 or 12 bought crates would look the same as 10.
    int32_t limit = limit_of(r.index);
    if (limit < 0 || limit > r.crate_count)
      problems.emplace_back(std::string(r.limit_name),
                            "must lie in 0.." + std::to_string(r.crate_count));
  }
}

void CargoController::describe(eng::TypeBuilder<CargoController>& t) {
  // The record's members are static and go through shared; the limits and weights belong to the
  // instance and go through field.
  t.shared("load_res_name", &CargoController::load_res_name)
      .shared("load_res_count", &CargoController::load_res_count)
      .shared("curr_res_count", &CargoController::curr_res_count)
      .shared("house_id", &CargoController::house_id)
      .shared("house_obj", &CargoController::house_obj)
      .field("woods_max", &CargoController::woods_max)
      .field("coal_max", &CargoController::coal_max)
      .field("iron_max", &CargoController::iron_max)
      .field("clay_max", &CargoController::clay_max)
      .field("rock_max", &CargoController::rock_max)
      .field("brick_max", &CargoController::brick_max)
      .field("iron_beam_max", &CargoController::iron_beam_max)
      .field("cement_max", &CargoController::cement_max)
      .field("piles_max", &CargoController::piles_max)
      .field("cinder_block_max", &CargoController::cinder_block_max)
      .field("furniture_max", &CargoController::furniture_max)
      .field("marble_max", &CargoController::marble_max)
      .field("electrik_max", &CargoController::electrik_max)
      .field("tile_max", &CargoController::tile_max)
      .field("roof_tiles_max", &CargoController::roof_tiles_max)
      .field("paint_max", &CargoController::paint_max)
      .keyed_fields("", &CargoController::more_max, is_limit_field)
      .field("res_tonn", &CargoController::res_tonn)
      .op("Load_Resource", &CargoController::Load_Resource);
}
ENG_COMPONENT(CargoController);

}  // namespace hv
