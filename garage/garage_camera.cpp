/*
 * Turns the model in target about its vertical axis. A press stores the pointer position and the
 * model's rotation, a held pointer sets the rotation from those two, and frames without a drag add
 * a small step. Dragging needs rotate_accept, which a release clears again.
 */
#include "garage/garage_camera.h"

#include "engine/input/input_service.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void GarageCamera::on_start() {
  int w = eng::input().window_width();
  sceneWidth = static_cast<float>(w > 0 ? w : 1280);
}

void GarageCamera::on_frame() {
  const eng::InputState& in = eng::input();
  eng::Object* t = target.get();
  if (in.pointer_went_down()) {
    glm::vec2 p = in.pointer_position();
    pressPoint = glm::vec3(p.x, p.y, 0.0f);
    if (t) startRotation = t->world_rotation();
  } else if (in.pointer_held() && rotate_accept) {
    // Always from the rotation at the press, so the truck follows the finger without drift.
    float dx = (in.pointer_position().x - pressPoint.x) / (sceneWidth > 0 ? sceneWidth : 1280.0f);
    // With a window 1280 pixels wide, moving 320 pixels right gives dx 0.25, so the model stands
    // -90 degrees from startRotation.
    if (t)
      t->set_world_rotation(startRotation *
                            glm::angleAxis(glm::radians(-360.0f * dx), glm::vec3(0, 1, 0)));
    drag = true;
  }
  if (in.pointer_went_up()) {
    rotate_accept = false;
    drag = false;
  } else if (drag) {
    // Leaving here keeps the automatic step from adding to the drag. On release drag is already
    // false, so the slow turn resumes in that same frame.
    return;
  }
  if (t)
    t->set_world_rotation(t->world_rotation() *
                          glm::angleAxis(glm::radians(auto_rotate_speed), glm::vec3(0, 1, 0)));
}

void GarageCamera::describe(eng::TypeBuilder<GarageCamera>& t) {
  t.field("target", &GarageCamera::target)
      .field("auto_rotate_speed", &GarageCamera::auto_rotate_speed)
      .field("rotate_accept", &GarageCamera::rotate_accept)
      .field("drag", &GarageCamera::drag)
      .field("sceneWidth", &GarageCamera::sceneWidth)
      .field("pressPoint", &GarageCamera::pressPoint)
      .field("startRotation", &GarageCamera::startRotation)
      .op("RotateController", &GarageCamera::RotateController);
}
ENG_COMPONENT(GarageCamera);

}  // namespace hv
