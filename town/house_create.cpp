#include "town/house_create.h"

#include "core/cargo_controller.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void HouseCreate::on_start() {
  // A road opened without a delivery has no destination to show.
  if (!CargoController::house_obj) return;
  eng::Object* at = house_pos.get();
  glm::vec3 p = at ? at->world_position() : object().world_position();
  eng::Object* copy = world().spawn(CargoController::house_obj, p, object().world_rotation());
  if (!copy) return;
  // A building site arrives at full size; a finished house a little smaller.
  copy->set_local_scale(glm::vec3(copy->name() == "Стройка(Clone)" ? 1.0f : 0.7f));
}

void HouseCreate::describe(eng::TypeBuilder<HouseCreate>& t) {
  t.field("house_pos", &HouseCreate::house_pos);
}
ENG_COMPONENT(HouseCreate);

void VipHouseCountroller::on_frame() {
  if (eng::Object* o = house.get(); o && !o->active_self()) o->set_active(true);
}

void VipHouseCountroller::describe(eng::TypeBuilder<VipHouseCountroller>& t) {
  t.field("house", &VipHouseCountroller::house);
}
ENG_COMPONENT(VipHouseCountroller);

}  // namespace hv
