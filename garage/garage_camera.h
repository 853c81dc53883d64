#pragma once
// The turntable: the truck on screen turns slowly by itself, and a drag across the
// screen turns it about its vertical axis, following the finger from the press.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/fwd.h"

namespace hv {

class GarageCamera : public eng::Component {
 public:
  eng::ObjRef target;              // the truck model on screen, set by the garage
  float auto_rotate_speed = 0.3f;  // degrees per frame while not dragging
  bool rotate_accept = false;      // a drag may turn the truck (set by the touch area)
  bool drag = false;
  float sceneWidth = 1280;  // window width in pixels
  glm::vec3 pressPoint{0.0f};
  glm::quat startRotation{1, 0, 0, 0};

  void RotateController(bool b) { rotate_accept = b; }

  void on_start() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<GarageCamera>& t);
};

}  // namespace hv
