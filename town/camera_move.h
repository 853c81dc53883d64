#pragma once
// A perspective camera that pans within fixed bounds with a drag and moves along its
// view for a pinch; it also applies the start-up display settings.
#include <cstdint>

#include "engine/scene/fwd.h"

namespace hv {

class CameraMove : public eng::Component {
 public:
  static bool scroll_accept;
  static constexpr float PanSpeed = 80.0f;
  static constexpr float ZoomSpeedTouch = 0.1f;
  glm::vec2 BoundsX{-10, 5};
  glm::vec2 BoundsZ{-18, -4};

  void on_wake() override;
  void on_start() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<CameraMove>& t);

 private:
  void PanCamera(glm::vec2 p);
  void ZoomCamera(float offset, float speed);

  eng::ObjRef cam;
  glm::vec2 lastPanPosition{0};
  int64_t panFingerId = 0;
  bool wasZoomingLastFrame = false;
  glm::vec2 lastZoomPositions[2]{};
};

}  // namespace hv
