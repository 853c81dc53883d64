#include "road/track_pop_up_win.h"

#include <algorithm>
#include <string>

#include "core/ads_controller.h"
#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "core/ports.h"
#include "core/reach.h"
#include "core/scene_change.h"
#include "engine/platform/log.h"
#include "engine/platform/numbers.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "road/car_controller.h"

namespace hv {

namespace {
constexpr int32_t kMostBonusCrates = 3;
// A need list is a handful of rows; a damaged count must not keep the finish reading for ever.
constexpr int32_t kMostNeedEntries = 1000;

// The crates on offer come back onto the truck, if the win popup is still there.
[[maybe_unused]] const RewardGrant kPlusReward = register_reward("plus_res", [] {
  if (auto* win = reach<TrackPopUpWin>("PopUp_Win", "reward for a screen that is gone"))
    win->give_bonus();
});
}  // namespace

eng::SpriteRef hud_material_icon(eng::World& w) {
  // The truck's display as the level knows it: the popups carry pictures of the same name,
  // and a search by name could find the popup's own (a brick whatever was carried).
  if (eng::Object* lc = w.find("Level Controller"))
    if (auto* cc = lc->get<CarController>())
      if (eng::Image* img = cc->res_img.get()) return img->sprite;
  eng::Object* o = w.find("res_img");
  eng::Image* img = o ? o->get<eng::Image>() : nullptr;
  return img ? img->sprite : eng::SpriteRef{};
}

void leave_road_for_town(eng::World& w, const eng::ObjRef& loading_overlay) {
  // A popup may have held the game: the town must not start frozen.
  w.time().set_scale(1.0f);
  change_scene("Map", loading_overlay.get());
}

// Filled as it appears, so its first frame already shows the run's numbers (a start
// comes only in the next frame).
void TrackPopUpWin::on_enable() {
  if (filled_) return;
  filled_ = true;
  fill();
}

void TrackPopUpWin::on_start() {
  if (!filled_) on_enable();
}

void TrackPopUpWin::fill() {
  const int32_t loaded = CargoController::load_res_count, left = CargoController::curr_res_count;
  if (eng::Text* t = t_res_count.get()) t->set(std::to_string(left) + "/" + std::to_string(loaded));
  res_plus = loaded - left;
  if (res_plus >= kMostBonusCrates + 1) res_plus = kMostBonusCrates;
  if (res_plus <= 0)
    if (eng::Object* b = but_res_reward.get()) b->set_active(false);
  if (eng::Text* t = t_res_plus.get()) t->set(std::to_string(res_plus));
  if (eng::Image* img = res_img.get()) img->sprite = hud_material_icon(world());
}

void TrackPopUpWin::give_bonus() {
  if (res_plus <= 0) return;  // given already, or nothing was lost
  const int32_t loaded = CargoController::load_res_count;
  CargoController::curr_res_count =
      std::min(eng::add_saturating(CargoController::curr_res_count, res_plus), std::max(loaded, 0));
  res_plus = 0;
  if (eng::Object* b = but_res_reward.get()) b->set_active(false);
  if (eng::Text* t = t_res_count.get())
    t->set(std::to_string(CargoController::curr_res_count) + "/" + std::to_string(loaded));
  if (eng::Text* t = t_res_plus.get()) t->set("0");
}

void TrackPopUpWin::But_Reward() {
  eng::prefs().set_string("ads_placement", "plus_res");
  if (auto* ads = game_component<AdsController>()) ads->Play_Reward();
}

void TrackPopUpWin::credit_house() {
  eng::PrefStore& p = eng::prefs();
  const std::string house = "house_" + std::to_string(CargoController::house_id);
  for (int32_t i = 0; i < p.get_int(house + "_all_need_res"); ++i) {
    if (i == kMostNeedEntries) {
      eng::log("TrackPopUpWin: " + house + "_all_need_res is past " +
               std::to_string(kMostNeedEntries) + "; the rest is not credited");
      break;
    }
    const std::string n = std::to_string(i);
    if (CargoController::load_res_name != p.get_string(house + "_need_res_id_" + n)) continue;
    const std::string key = house + "_curr_res_count_" + n;
    p.set_int(key, eng::add_saturating(p.get_int(key), CargoController::curr_res_count));
    eng::log("Saved!\nInfo:\nНазвание сейва: " + key +
             "\nКол-во привезенных ресурсов: " + std::to_string(CargoController::curr_res_count));
  }
}

void TrackPopUpWin::But_Ok() {
  credit_house();
  leave_road_for_town(world(), canvas_loaded);
}

void TrackPopUpWin::describe(eng::TypeBuilder<TrackPopUpWin>& t) {
  t.field("t_res_count", &TrackPopUpWin::t_res_count)
      .field("t_res_plus", &TrackPopUpWin::t_res_plus)
      .field("res_plus", &TrackPopUpWin::res_plus)
      .field("but_res_reward", &TrackPopUpWin::but_res_reward)
      .field("canvas_loaded", &TrackPopUpWin::canvas_loaded)
      .field("res_img", &TrackPopUpWin::res_img)
      .op("But_Ok", &TrackPopUpWin::But_Ok)
      .op("But_Reward", &TrackPopUpWin::But_Reward);
}
ENG_COMPONENT(TrackPopUpWin);

}  // namespace hv
