/*
 * Fills the shared delivery record and sets the scene's cargo objects to match it. An unknown
 * material is logged and refused before anything is changed.
 */
#include "road/cargo_preview.h"

#include "core/cargo_controller.h"
#include "core/resource_catalogue.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

bool CargoPreview::load(std::string_view material, int count) {
  const ResourceInfo* row = resource_by_code(material);
  if (!row) {
    eng::log("CargoPreview: no material \"" + std::string(material) + "\"");
    return false;
  }
  CargoController::load_res_name = std::string(material);
  CargoController::load_res_count = count;
  CargoController::curr_res_count = count;
  eng::World& w = eng::world();
  // Walks the whole catalogue, so the chosen object is switched on and the others off in one pass.
  for (const ResourceInfo& r : resource_catalogue())
    if (eng::Object* o = w.find(std::string(r.cargo_object))) o->set_active(r.index == row->index);
  // Crate numbers start at 1: a count of 40 with 45 crates hides 41 to 45. A negative count hides
  // them all.
  for (int n = std::max(count, 0) + 1; n <= row->crate_count; ++n)
    if (eng::Object* crate = w.find(std::string(row->crate_prefix) + std::to_string(n)))
      crate->set_active(false);
  return true;
}

void CargoPreview::on_start() {
  load(material, count);
}

void CargoPreview::describe(eng::TypeBuilder<CargoPreview>& t) {
  t.field("material", &CargoPreview::material).field("count", &CargoPreview::count);
}
ENG_COMPONENT(CargoPreview);

}  // namespace hv
