/*
 * Each late step projects a world point through the main camera and writes the result as the
 * element's local x and y. The free function turns window pixels into canvas units; the component
 * chooses the point and keeps the inputs of its last placement to skip repeated work.
 */
#include "town/world_anchor.h"

#include <algorithm>
#include <cmath>

#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace hv {

glm::vec2 ui_screen() {
  if (eng::UiSystem* ui = eng::UiSystem::current()) return glm::vec2(ui->screen_size());
  return {1280, 720};
}

bool canvas_point(const eng::Object& canvas_obj, const eng::CameraView& cam, glm::vec3 point,
                  glm::vec2 vp, glm::vec2& out, float& k) {
  const eng::Canvas* canvas = canvas_obj.get<eng::Canvas>();
  if (!canvas || canvas->reference_size.x <= 0 || canvas->reference_size.y <= 0) return false;
  // The layout's own scale: the reference fitted to the screen, times the canvas's scale.
  k = std::min(vp.x / canvas->reference_size.x, vp.y / canvas->reference_size.y) *
      std::abs(canvas_obj.local_scale().x);
  // k divides both coordinates below, so a canvas scaled to almost nothing is refused first.
  if (k < 1e-6f) return false;
  glm::vec3 s = eng::world_to_screen(cam.camera(), point, vp);
  // With a 1280x720 reference, a 1920x1080 screen and scale 1, k is 1.5, so pixel (300, 930)
  // becomes (200, 100), y now counted from the bottom.
  out = {s.x / k, (vp.y - s.y) / k};
  return true;
}

void WorldAnchor::on_late_step() {
  eng::Object* canvas_obj = object().parent();
  eng::Canvas* canvas = canvas_obj ? canvas_obj->get<eng::Canvas>() : nullptr;
  // Finding the scene's camera walks the scene: look once and keep it while it lives.
  eng::CameraView* cam = camera_.get();
  if (!cam || !cam->is_live()) {
    cam = eng::CameraView::main();
    camera_ = eng::Ref<eng::CameraView>(cam);
  }
  if (!canvas || !cam) return;
  eng::Object* t = target.get();
  // With neither a target nor a parent above the canvas, the offset alone is the world point.
  if (!t) t = canvas_obj->parent();
  glm::vec3 point = (t ? t->world_position() : glm::vec3(0)) + offset;
  const glm::vec2 vp = ui_screen();
  glm::mat4 cm = cam->object().world_matrix();
  glm::vec4 view(vp, canvas_obj->local_scale().x,
                 cam->orthographic ? cam->orthographic_size : cam->field_of_view);
  // While these match, a position set by other code stays in place.
  if (cm == last_cam_ && view == last_view_ && point == last_point_) return;
  last_cam_ = cm;
  last_view_ = view;
  last_point_ = point;
  glm::vec2 at;
  float k = 0;
  if (!canvas_point(*canvas_obj, *cam, point, vp, at, k)) return;
  glm::vec3 p = object().local_position();
  object().set_local_position({at.x, at.y, p.z});
}

void WorldAnchor::describe(eng::TypeBuilder<WorldAnchor>& t) {
  t.field("target", &WorldAnchor::target).field("offset", &WorldAnchor::offset);
}
ENG_COMPONENT(WorldAnchor);

}  // namespace hv
