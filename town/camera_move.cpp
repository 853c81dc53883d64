/*
 * Turns touch and mouse input into movement of the object this component sits on. Each frame
 * on_frame picks one gesture: two held fingers go to ZoomCamera, one finger or a held mouse button
 * goes to PanCamera. Both work on differences, so the last pan position and the last two finger
 * positions are kept between frames and must be set before the first movement is measured. The
 * static scroll_accept switches all of it off at once.
 */
#include "town/camera_move.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/input/input_service.h"
#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace hv {

// A separate flag from CameraPan::scroll_accept, despite the shared name. Being static, it
// outlives any one camera, so on_wake sets it again.
bool CameraMove::scroll_accept = false;

void CameraMove::on_wake() {
  cam = eng::ObjRef(&object());
  scroll_accept = true;
}

void CameraMove::on_start() {
  // Vertical sync and anti-aliasing are the window client's; the frame rate is ours.
  world().time().set_target_frame_rate(60);
}

void CameraMove::on_frame() {
  if (!scroll_accept) return;
  eng::InputState& in = eng::input();
  int fingers = in.held_touch_count();
  // A frame that has touches but none held still enters here, so it ends a pinch and does not fall
  // through to the mouse code.
  if (fingers > 0 || in.touch_count() > 0) {
    if (fingers == 2) {
      const auto& t = in.touches();
      glm::vec2 a = t[0].position, b = t[1].position;
      // The first frame of a pinch only records the positions. Measuring against old ones would
      // make the camera jump.
      if (wasZoomingLastFrame) {
        float offset =
            glm::distance(a, b) - glm::distance(lastZoomPositions[0], lastZoomPositions[1]);
        ZoomCamera(offset, ZoomSpeedTouch);
      }
      lastZoomPositions[0] = a;
      lastZoomPositions[1] = b;
      wasZoomingLastFrame = true;
      return;
    }
    wasZoomingLastFrame = false;
    if (fingers == 1) {
      const eng::Touch* t = nullptr;
      for (const auto& x : in.touches())
        if (x.phase != eng::TouchPhase::ended && x.phase != eng::TouchPhase::cancelled) t = &x;
      if (!t) return;
      // A new touch sets the anchor without moving the camera. Later moves count only from that
      // same finger.
      if (t->phase == eng::TouchPhase::began) {
        lastPanPosition = t->position;
        panFingerId = t->finger_id;
      } else if (t->finger_id == panFingerId && t->phase == eng::TouchPhase::moved) {
        PanCamera(t->position);
      }
    }
    return;
  }
  if (in.mouse_went_down())
    lastPanPosition = in.mouse_position();
  else if (in.mouse_held())
    PanCamera(in.mouse_position());
}

// Moves the camera against the drag, so the scene seems to follow the pointer. On a 1280 by 720
// screen, a drag of 128 pixels to the right gives v.x = -0.1, and x changes by -8.
void CameraMove::PanCamera(glm::vec2 p) {
  eng::Object* o = cam.get();
  if (!o) return;
  glm::vec2 vp(1280, 720);
  if (eng::UiSystem* ui = eng::UiSystem::current()) vp = glm::vec2(ui->screen_size());
  // Screen pixels (y down) to viewport fractions (y up).
  glm::vec2 d = lastPanPosition - p;
  glm::vec2 v(d.x / vp.x, -d.y / vp.y);
  glm::vec3 pos = o->world_position() + glm::vec3(v.x * PanSpeed, 0, v.y * PanSpeed);
  // std::clamp needs the lower bound first, so x must not exceed y in BoundsX or BoundsZ.
  pos.x = std::clamp(pos.x, BoundsX.x, BoundsX.y);
  pos.z = std::clamp(pos.z, BoundsZ.x, BoundsZ.y);
  o->set_world_position(pos);
  // The anchor follows the pointer, so the next call moves only by the new part of the drag.
  lastPanPosition = p;
}

// Fingers moving apart give a positive offset, which lowers the camera and pushes it forward in z.
// With 20 pixels and speed 0.1, y drops by 2 and z grows by 3.
void CameraMove::ZoomCamera(float offset, float speed) {
  eng::Object* o = cam.get();
  if (!o || offset == 0) return;
  glm::vec3 pos = o->world_position();
  pos.y -= offset * speed;
  pos.z += offset * speed * 1.5f;
  o->set_world_position(pos);
}

void CameraMove::describe(eng::TypeBuilder<CameraMove>& t) {
  t.shared("scroll_accept", &CameraMove::scroll_accept)
      .field("BoundsX", &CameraMove::BoundsX)
      .field("BoundsZ", &CameraMove::BoundsZ)
      .field("lastPanPosition", &CameraMove::lastPanPosition)
      .field("panFingerId", &CameraMove::panFingerId)
      .field("wasZoomingLastFrame", &CameraMove::wasZoomingLastFrame);
}
ENG_COMPONENT(CameraMove);

}  // namespace hv
