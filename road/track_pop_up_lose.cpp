/*
 * Shows the lost load with its icon and offers a restart for a video or the way back to town. The
 * restart is not called from here: But_Restart stores the placement "level_restart", the name
 * under which LevelController registers its reward, and then asks for the ad.
 */
#include "road/track_pop_up_lose.h"

#include "core/ads_controller.h"
#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "engine/input/input_service.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "road/track_pop_up_win.h"

namespace hv {

void TrackPopUpLose::on_start() {
  // The whole load counts as lost, whatever is still on the truck: a load of 7 reads -7.
  if (eng::Text* t = t_res_count.get()) t->set(std::to_string(-CargoController::load_res_count));
}

// Shown mid-frame, it starts only in the next one: its first frame already says the loss.
void TrackPopUpLose::on_enable() {
  on_start();
  if (eng::Image* img = img_res.get()) img->sprite = hud_material_icon(world());
}

void TrackPopUpLose::on_frame() {
  // Read again each frame, so the popup follows a HUD icon that changes after it opened.
  if (eng::Image* img = img_res.get()) img->sprite = hud_material_icon(world());
  if (eng::input().key_went_down("R")) But_Restart();
}

void TrackPopUpLose::But_Restart() {
  CargoController::curr_res_count = CargoController::load_res_count;
  eng::prefs().set_string("ads_placement", "level_restart");
  if (auto* ads = game_component<AdsController>()) ads->Play_Reward();
}

void TrackPopUpLose::But_Close() {
  leave_road_for_town(world(), canvas_loaded);
}

void TrackPopUpLose::describe(eng::TypeBuilder<TrackPopUpLose>& t) {
  t.field("img_res", &TrackPopUpLose::img_res)
      .field("t_res_count", &TrackPopUpLose::t_res_count)
      .field("canvas_loaded", &TrackPopUpLose::canvas_loaded)
      .op("But_Restart", &TrackPopUpLose::But_Restart)
      .op("But_Close", &TrackPopUpLose::But_Close);
}
ENG_COMPONENT(TrackPopUpLose);

}  // namespace hv
