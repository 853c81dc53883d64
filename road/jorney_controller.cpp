#include "road/jorney_controller.h"

#include "core/cargo_controller.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "town/house_controller.h"

namespace hv {

std::string JorneyController::res_name;

namespace {
void show(const eng::ObjRef& r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}
}  // namespace

void JorneyController::GoHere(int house_id) {
  CargoController::house_id = house_id;
  show(pop_up_loading, true);
  world().load_scene("Road_1");
}

void JorneyController::ChangeIcon() {
  for (const auto& ref : houses) {
    HouseController* h = ref.get();
    if (!h || h->need_res_name.empty()) continue;
    show(h->but_pop_up_build_house, false);
    show(h->but_pop_up_buy_plant, false);
    for (const std::string& need : h->need_res_name)
      if (need == res_name) show(h->but_jorney, true);
  }
  for (const auto& ref : houses)
    if (HouseController* h = ref.get(); h && !h->house_buying) show(h->but_pop_up_buy_plant, false);
}

void JorneyController::But_Close() {
  for (const auto& ref : houses)
    if (HouseController* h = ref.get()) h->ButtonsChange();
}

void JorneyController::describe(eng::TypeBuilder<JorneyController>& t) {
  t.shared("res_name", &JorneyController::res_name)
      .field("houses", &JorneyController::houses)
      .field("pop_up_loading", &JorneyController::pop_up_loading)
      .op("GoHere", &JorneyController::GoHere)
      .op("ChangeIcon", &JorneyController::ChangeIcon)
      .op("But_Close", &JorneyController::But_Close);
}
ENG_COMPONENT(JorneyController);

}  // namespace hv
