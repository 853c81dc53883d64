#pragma once
// The truck's HUD: speed and crates left on a panel that floats over the truck, with
// the carried material's icon; and the crash popup's owner.
#include <vector>

#include "engine/render/scene_views.h"
#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class CarController : public eng::Component {
 public:
  eng::Ref<eng::CameraView> cam;
  eng::Ref<eng::Canvas> car_canvas;
  eng::Ref<eng::Image> res_img;
  eng::Ref<eng::Text> t_speed;
  eng::Ref<eng::Text> t_cargo;
  eng::ObjRef player;
  eng::ObjRef ui_crash;
  std::vector<eng::SpriteRef> spr_res;  // one icon per material, catalogue order

  // Finds the HUD objects again (after the truck was made anew) and rebinds the camera.
  void Restart();

  void on_start() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<CarController>& t);

 private:
  void find_hud();
  void take_crash_popup();
  int shown_speed_ = -1;
  int shown_cargo_ = -1;
};

// "42km/h": the speed cut towards zero, without its sign, and the unit.
std::string speed_text(float km_h);

}  // namespace hv
