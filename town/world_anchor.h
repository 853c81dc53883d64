#pragma once
// Keeps a screen-space UI element over a point of the 3D town (the plot's floating
// buttons), following the camera. The element is a direct child of its canvas,
// anchored at the bottom-left corner.
#include "engine/render/scene_views.h"
#include "engine/scene/fwd.h"

namespace hv {

// Where a world point falls on a screen-space canvas, in the units of the canvas's direct
// children (anchored at its bottom-left corner, y up), as the layout scales them for the
// screen `vp`. `k` gets the window pixels per such unit. False when it falls nowhere.
bool canvas_point(const eng::Object& canvas_obj, const eng::CameraView& cam, glm::vec3 point,
                  glm::vec2 vp, glm::vec2& out, float& k);
// The screen size the UI lays out for (the reference when there is no UI).
glm::vec2 ui_screen();

class WorldAnchor : public eng::Component {
 public:
  eng::ObjRef target;         // the world point's object; none: the canvas's parent
  glm::vec3 offset{0, 0, 0};  // added to the target's world position

  void on_late_step() override;
  static void describe(eng::TypeBuilder<WorldAnchor>& t);

 private:
  // What the last placement was computed from, so a still camera costs one comparison.
  eng::Ref<eng::CameraView> camera_;
  glm::mat4 last_cam_{0.0f};
  glm::vec4 last_view_{0.0f};
  glm::vec3 last_point_{0.0f};
};

}  // namespace hv
