#pragma once
// The win popup ("PopUp_Win"): crates delivered of crates loaded, up to three lost crates
// back for a video, and the OK that credits the house and goes back to the town.
#include <cstdint>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class TrackPopUpWin : public eng::Component {
 public:
  eng::Ref<eng::Text> t_res_count;
  eng::Ref<eng::Text> t_res_plus;
  int32_t res_plus = 0;  // crates on offer for a video: those lost, at most 3
  eng::ObjRef but_res_reward;
  eng::ObjRef canvas_loaded;
  eng::Ref<eng::Image> res_img;

  void But_Ok();
  void But_Reward();
  // The watched video's crates back onto the truck: once a run, never past the load.
  void give_bonus();

  // Adds the crates on the truck to every need entry of the delivery's house that asks
  // for the carried material, in the store.
  static void credit_house();

  void on_enable() override;
  void on_start() override;
  static void describe(eng::TypeBuilder<TrackPopUpWin>& t);

 private:
  void fill();
  bool filled_ = false;  // once, when first shown
};

// The picture of the truck HUD's material icon ("res_img"), or none.
eng::SpriteRef hud_material_icon(eng::World& w);
// Leaves the road for the town.
void leave_road_for_town(eng::World& w, const eng::ObjRef& loading_overlay);

}  // namespace hv
