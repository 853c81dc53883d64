#pragma once
// The chase camera: behind and above the truck, turning with its heading (not when it
// backs up), wider with speed. Distance and height come from the truck's row of
// data/trucks.json.
#include <string>

#include "engine/scene/fwd.h"

namespace hv {

class CarCameraFollow : public eng::Component {
 public:
  eng::ObjRef car;  // the object tagged "Player"
  float distance = 10.0f;
  float height = 3.0f;
  float rotationDamping = 2.0f;
  float heightDamping = 2.0f;
  float zoomRatio = 4.0f;
  float defaultFOV = 60.0f;
  float rotationVector = 0.0f;  // heading the camera turns towards, degrees

  // Distance, height, dampings, zoom and field of view of the truck whose tagged object
  // has this name, when its row gives a camera.
  void Parameters(std::string name);
  void Restart();

  void on_start() override;
  void on_fixed_step() override;
  static void describe(eng::TypeBuilder<CarCameraFollow>& t);

 private:
  void bind();
};

// Heading about the vertical axis, degrees, of a forward direction.
float heading_of(const glm::vec3& forward);
// From `from` towards `to` by a share t of the shorter way round the circle, degrees.
float lerp_angle(float from, float to, float t);

}  // namespace hv
