/*
 * Turns a material picked in the shop into marks on the houses that need it, and a marked house
 * into a delivery. A chip stores the material's name in the shared res_name, closes the shop and
 * swaps the plots' buttons for journey marks. A marked house is then matched against the same name
 * and the shop reopens on its row. Closing the bar clears the marks and lets the houses set their
 * own buttons again.
 */
#include "road/jorney_controller.h"

#include "core/cargo_controller.h"
#include "core/resource_catalogue.h"
#include "core/scene_change.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "town/house_controller.h"
#include "town/resource_shop_controller.h"

namespace hv {

std::string JorneyController::res_name;

namespace {
void show(const eng::ObjRef& r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}
}  // namespace

// The house goes into a static before the scene is asked for, so the choice outlives this
// component.
void JorneyController::GoHere(int house_id) {
  CargoController::house_id = house_id;
  change_scene("Road_1", pop_up_loading.get());
}

void JorneyController::ChangeIcon() {
  for (const auto& ref : houses) {
    HouseController* h = ref.get();
    // A house with an empty need list is passed over, so its build button stays as it was; the
    // last loop can still hide its buy button.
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
  // The marks go with the panel: the plots' buttons take them back as each state has them.
  for (const auto& ref : houses)
    if (HouseController* h = ref.get()) {
      show(h->but_jorney, false);
      h->ButtonsChange();
    }
  show(ui_jorney, false);
}

void JorneyController::But_Choose(int chip) {
  auto* shop = object().get<ResourceShopController>();
  // An empty name means the chip carries no material: the shop stays open and the old choice
  // stands.
  if (!shop || shop->chip_material(chip).empty()) return;
  res_name = shop->chip_material(chip);
  shop->But_Close_PopUp();
  ChangeIcon();
  show(ui_jorney, true);
  if (eng::Image* img = img_res.get()) {
    const ResourceInfo* r = resource_by_name_key(res_name);
    if (r && r->index < static_cast<int>(shop->spr_res.size()))
      img->sprite = shop->spr_res[static_cast<size_t>(r->index)];
  }
}

void JorneyController::But_Deliver(int house_id) {
  auto* shop = object().get<ResourceShopController>();
  eng::Object* o = world().find("Place_" + std::to_string(house_id));
  HouseController* h = o ? o->get<HouseController>() : nullptr;
  if (!shop || !h) return;
  // The row of that material still open, else the first that names it.
  const int row = h->first_missing_row(res_name);
  // With no matching row the marks and the bar stay up, as nothing has been closed yet.
  if (row < 0) return;
  But_Close();
  // No house window stands behind the shop: its close leaves the town in front.
  HouseController::pop_up_open = false;
  ResourceShopController::house_id = house_id;
  shop->Settings(row);
}

void JorneyController::describe(eng::TypeBuilder<JorneyController>& t) {
  t.shared("res_name", &JorneyController::res_name)
      .field("houses", &JorneyController::houses)
      .field("pop_up_loading", &JorneyController::pop_up_loading)
      .field("ui_jorney", &JorneyController::ui_jorney)
      .field("img_res", &JorneyController::img_res)
      .op("GoHere", &JorneyController::GoHere)
      .op("ChangeIcon", &JorneyController::ChangeIcon)
      .op("But_Close", &JorneyController::But_Close)
      .op("But_Choose", &JorneyController::But_Choose)
      .op("But_Deliver", &JorneyController::But_Deliver);
}
ENG_COMPONENT(JorneyController);

}  // namespace hv
