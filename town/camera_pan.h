#pragma once
// The town camera: drag to move over the town, pinch (or the mouse wheel) to zoom, within
// bounds, in the plane where z equals y; flies to the house of the last delivery at start.
#include "engine/scene/fwd.h"

namespace hv {

class CameraPan : public eng::Component {
 public:
  // The town's input lock: a drag moves the camera only while it is set.
  static bool scroll_accept;
  float zoomOutMin = 65;
  float zoonOutMax = 35;
  float zoom_speed = 0.05f;
  float max_x = 0, min_x = 0;
  float max_y = 0, min_y = 0;
  // The town's ground area (x, z) the view stays over: the ground under the screen's
  // corners never passes it, and a view wider than it is centred on it. None when empty.
  glm::vec2 town_min{0, 0}, town_max{0, 0};
  // Orthographic size per mouse-wheel step (desktop zoom).
  float wheel_step = 3;

  // Bound to a press on the town surface (not on a window).
  void PanTouch();

  void on_start() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<CameraPan>& t);

 private:
  eng::Sequence fly_to_last_house();
  void pinch_zoom();
  void set_size_clamped(float s);
  // Moves `p` (the camera's place) so that its view stays over the town's area.
  void keep_over_town(glm::vec3& p) const;
  // The world point under a screen point, on the camera's own plane (depth 0).
  glm::vec3 world_point(glm::vec2 screen) const;
  glm::vec3 touchStart{0};
};

}  // namespace hv
