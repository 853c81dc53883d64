/*
 * Closes the house building window and checks the material lists that the scene supplies for it.
 * Closing resets state shared with other parts of the town, namely the camera lock and the open
 * flags of HouseController, before it starts the closing animations. The check treats the lists as
 * parallel arrays in catalogue order, where one index means the same material everywhere, and
 * reports each breach as a pair of field name and message.
 */
#include "town/house_build_controller.h"

#include <set>

#include "core/game_controller.h"
#include "core/pop_up_tween.h"
#include "core/resource_catalogue.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "town/camera_pan.h"
#include "town/house_controller.h"

namespace hv {

// Counts different names in the half-open range from lo to hi, cut to the list's real size, so a
// range outside it gives 0. For the names a, b, a and the range 0 to 3 the result is 2.
int distinct_names(const std::vector<std::string>& names, int lo, int hi) {
  std::set<std::string> seen;
  for (int i = std::max(0, lo); i < hi && i < static_cast<int>(names.size()); ++i)
    seen.insert(names[static_cast<size_t>(i)]);
  return static_cast<int>(seen.size());
}

void HouseBuildController::But_Close_PopUp() {
  // Handlers added for the house just shown must not still be on the button when the window serves
  // another one.
  if (eng::Button* b = but_money_give.get()) b->remove_all_listeners();
  CameraPan::scroll_accept = true;
  // Closed means closed: the resource shop must not bring back a window the player shut.
  HouseController::pop_up_open = false;
  // The house may be gone or unset by now. The shared flag above is cleared either way, the
  // house's own flag only if it is still there.
  if (eng::Object* h = active_house.get())
    if (auto* rec = h->get<HouseController>()) rec->super_popUp_open = false;
  if (auto* t = game_component<PopUpTween>()) {
    // Both panels are told to close, since this handler does not track which one was opened. They
    // share one fade and one window object.
    t->PopUp_Closed(ui_buy_plant_from_anim.get(), ui_fade_buy_plant_popup.get(),
                    pop_up_house_build.get());
    t->PopUp_Closed(ui_buy_plant_upg_from_anim.get(), ui_fade_buy_plant_popup.get(),
                    pop_up_house_build.get());
  }
}

// Only appends to problems and changes no list. The checks do not stop at the first failure, so
// one bad entry can be reported more than once.
void HouseBuildController::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  if (res_name.size() != res_id.size() || res_name.size() != res_img.size())
    problems.push_back(
        {"res_name", "res_name, res_id and res_img must have one entry each per material"});
  if (res_name_upd.size() != res_id_upd.size() || res_name_upd.size() != res_img_upd.size())
    problems.push_back(
        {"res_name_upd", "res_name_upd, res_id_upd and res_img_upd must be parallel"});
  // The draws need this many distinct materials, or they could not finish.
  if (distinct_names(res_name, 0, static_cast<int>(res_name.size())) < 5)
    problems.push_back({"res_name", "the basic list needs at least 5 distinct materials"});
  if (res_name.size() > static_cast<size_t>(kBasicResourcesKnown))
    problems.push_back({"res_name", "the basic list holds at most the first 10 materials"});
  // Counts only from kFirstUpgradeResource to the end, so repeated names there do not help to
  // reach two.
  if (distinct_names(res_name_upd, kFirstUpgradeResource, static_cast<int>(res_name_upd.size())) <
      2)
    problems.push_back(
        {"res_name_upd", "the full list needs 2 distinct materials from position 9 on"});
  auto cat = resource_catalogue();
  // Compares only positions that both the list and the catalogue have. A missing code is not
  // reported here, because the size check above already covers it.
  for (size_t i = 0; i < res_name_upd.size() && i < cat.size(); ++i)
    if (res_name_upd[i] != cat[i].name_key ||
        (i < res_id_upd.size() && res_id_upd[i] != cat[i].code))
      problems.push_back(
          {"res_name_upd", "entry " + std::to_string(i) + " is out of catalogue order"});
  // The basic list must be the beginning of the full list, so that an index into one is valid for
  // the other. A basic entry past the end of the full list counts as different.
  for (size_t i = 0; i < res_name.size(); ++i)
    if (i >= res_name_upd.size() || res_name[i] != res_name_upd[i] ||
        (i < res_id.size() && i < res_id_upd.size() && res_id[i] != res_id_upd[i]))
      problems.push_back(
          {"res_name", "entry " + std::to_string(i) + " differs from the full list"});
}

void HouseBuildController::describe(eng::TypeBuilder<HouseBuildController>& t) {
  using B = HouseBuildController;
  // The lists arrive through these fields, so a new parallel list needs an entry here as well as a
  // size check in check_data.
  t.field("res_name", &B::res_name)
      .field("res_id", &B::res_id)
      .field("res_img", &B::res_img)
      .field("res_name_upd", &B::res_name_upd)
      .field("res_id_upd", &B::res_id_upd)
      .field("res_img_upd", &B::res_img_upd)
      .field("pop_up_house_build", &B::pop_up_house_build)
      .field("but_money_give", &B::but_money_give)
      .field("ui_buy_plant_from_anim", &B::ui_buy_plant_from_anim)
      .field("ui_buy_plant_upg_from_anim", &B::ui_buy_plant_upg_from_anim)
      .field("ui_fade_buy_plant_popup", &B::ui_fade_buy_plant_popup)
      .field("active_house", &B::active_house)
      .op("But_Close_PopUp", &B::But_Close_PopUp);
}
ENG_COMPONENT(HouseBuildController);

}  // namespace hv
