#include "town/world_anchor.h"

#include <cmath>

#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace hv {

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
  if (!t) t = canvas_obj->parent();
  glm::vec3 point = (t ? t->world_position() : glm::vec3(0)) + offset;
  glm::vec2 vp(1280, 720);
  if (eng::UiSystem* ui = eng::UiSystem::current()) vp = glm::vec2(ui->screen_size());
  // Canvas units to pixels, as the layout scales them, times the canvas object's own scale.
  float k = std::sqrt(vp.x / canvas->reference_size.x * vp.y / canvas->reference_size.y) *
            std::abs(canvas_obj->local_scale().x);
  glm::mat4 cm = cam->object().world_matrix();
  glm::vec4 view(vp, k, cam->orthographic ? cam->orthographic_size : cam->field_of_view);
  if (cm == last_cam_ && view == last_view_ && point == last_point_) return;
  last_cam_ = cm;
  last_view_ = view;
  last_point_ = point;
  if (k < 1e-6f) return;
  glm::vec3 s = eng::world_to_screen(cam->camera(), point, vp);
  glm::vec3 p = object().local_position();
  object().set_local_position({s.x / k, (vp.y - s.y) / k, p.z});
}

void WorldAnchor::describe(eng::TypeBuilder<WorldAnchor>& t) {
  t.field("target", &WorldAnchor::target).field("offset", &WorldAnchor::offset);
}
ENG_COMPONENT(WorldAnchor);

}  // namespace hv
