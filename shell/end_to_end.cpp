/*
 * Refreshes the wallet counters, shows the picture of the active truck and answers the bar's
 * buttons. Waking makes the persistent object if the world has none, starting picks the truck
 * picture once, and each frame rewrites both counters. The garage, location and map buttons go
 * through Transition, which starts a sequence that calls change_scene; restart resets the cargo
 * count and asks for a reward ad instead.
 */
#include "shell/end_to_end.h"

#include <cmath>

#include "core/ads_controller.h"
#include "core/cargo_controller.h"
#include "core/coin_flight.h"
#include "core/game_controller.h"
#include "core/scene_change.h"
#include "core/shown_text.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "town/camera_pan.h"
#include "town/resource_shop_controller.h"

namespace hv {

void EndToEnd::on_wake() {
  // The first top bar of a run makes the persistent object; later ones find it.
  if (!world().find(kGameObjectName))
    ensure_game_object(game_controller, glm::vec3(0), object().world_rotation());
}

void EndToEnd::on_start() {
  ChangeCarImg();
}

void EndToEnd::on_frame() {
  Update_Count();
}

void EndToEnd::Update_Count() {
  // Coins still flying to the wallet are not counted yet: the number rises as they land.
  if (eng::Text* t = t_money.get()) t->set(format_whole(shown_wallet(Currency::money)));
  if (eng::Text* t = t_ruby.get()) t->set(format_whole(shown_wallet(Currency::ruby)));
}

// The position in spr_cars is the truck's id: with active_car_id 2, the third picture is shown and
// the others are hidden. An empty slot is skipped but still takes up its index. A change of id
// after on_start shows only when this is called again.
void EndToEnd::ChangeCarImg() {
  for (size_t i = 0; i < spr_cars.size(); ++i)
    if (eng::Object* o = spr_cars[i].get())
      o->set_active(static_cast<int>(i) == GameController::active_car_id);
}

void EndToEnd::But_Change_Car() {
  Transition("Garage");
}
void EndToEnd::But_Location() {
  Transition(scene_back_name);
}
void EndToEnd::But_Map() {
  Transition(scene_back_name);
}

void EndToEnd::But_Open_Resource_Shop() {
  if (eng::Object* o = pop_up_res_shop.get()) o->set_active(true);
  CameraPan::scroll_accept = false;
  // No house's requirement was chosen: the shop asks for one instead of showing the last.
  if (eng::Object* sc = world().find("SceneController"))
    if (auto* shop = sc->get<ResourceShopController>()) shop->ShowChooseMaterial();
}

// The placement is stored before the ad is asked for, so it is already in place while Play_Reward
// runs.
void EndToEnd::But_Restart_Level() {
  CargoController::curr_res_count = CargoController::load_res_count;
  eng::prefs().set_string("ads_placement", "level_restart");
  if (AdsController* ads = game_component<AdsController>()) ads->Play_Reward();
}

void EndToEnd::Transition(std::string scene_name) {
  start_sequence(transition(std::move(scene_name)));
}

// Takes the name by value, so the sequence owns its copy even after the caller's string is gone.
// The co_return makes this a coroutine, as there is nothing to await.
eng::Sequence EndToEnd::transition(std::string scene_name) {
  change_scene(scene_name, pop_up_loading.get());
  co_return;
}

void EndToEnd::describe(eng::TypeBuilder<EndToEnd>& t) {
  t.field("t_money", &EndToEnd::t_money)
      .field("t_ruby", &EndToEnd::t_ruby)
      .field("pop_up_loading", &EndToEnd::pop_up_loading)
      .field("scene_back_name", &EndToEnd::scene_back_name)
      .field("pop_up_res_shop", &EndToEnd::pop_up_res_shop)
      .field("game_controller", &EndToEnd::game_controller)
      .field("spr_cars", &EndToEnd::spr_cars)
      .op("Update_Count", &EndToEnd::Update_Count)
      .op("ChangeCarImg", &EndToEnd::ChangeCarImg)
      .op("But_Change_Car", &EndToEnd::But_Change_Car)
      .op("But_Location", &EndToEnd::But_Location)
      .op("But_Map", &EndToEnd::But_Map)
      .op("Transition", &EndToEnd::Transition)
      .op("But_Open_Resource_Shop", &EndToEnd::But_Open_Resource_Shop)
      .op("But_Restart_Level", &EndToEnd::But_Restart_Level);
}
ENG_COMPONENT(EndToEnd);

}  // namespace hv
