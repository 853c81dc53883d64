/*
 * Moves and zooms the town view, and limits where it can go. At start the camera waits briefly,
 * then jumps to the stored viewpoint of the plot named by CargoController::house_id. After that
 * on_frame handles input in a fixed order: grab, pinch, drag, release, wheel, and last the
 * position limits, which therefore also correct the jump at start. PanTouch opens the
 * scroll_accept lock, while a pinch or the release of the pointer closes it.
 */
#include "town/camera_pan.h"

#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "core/cargo_controller.h"
#include "engine/input/input_service.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"
#include "town/house_controller.h"

namespace hv {

bool CameraPan::scroll_accept = false;

namespace {
glm::vec2 viewport() {
  if (eng::UiSystem* ui = eng::UiSystem::current()) return glm::vec2(ui->screen_size());
  return {1280, 720};
}
}  // namespace

void CameraPan::PanTouch() {
  scroll_accept = true;
}

void CameraPan::on_start() {
  scroll_accept = false;
  start_sequence(fly_to_last_house());
}

// Runs as a sequence beside on_frame. If the plot or its HouseController is not found, it logs
// that and leaves the camera where it stands.
eng::Sequence CameraPan::fly_to_last_house() {
  co_await eng::wait_seconds(0.1f);
  eng::Object* plot = world().find("Place_" + std::to_string(CargoController::house_id));
  HouseController* h = plot ? plot->get<HouseController>() : nullptr;
  if (!h) {
    eng::log("CameraPan: no plot \"Place_" + std::to_string(CargoController::house_id) + "\"");
    co_return;
  }
  object().set_world_position(h->camera_coord);
}

glm::vec3 CameraPan::world_point(glm::vec2 screen) const {
  const eng::CameraView* cam = object().get<eng::CameraView>();
  if (!cam) return object().world_position();
  return eng::screen_to_world(cam->camera(), screen, viewport(), 0.0f);
}

void CameraPan::set_size_clamped(float s) {
  if (s < zoomOutMin)
    s = zoomOutMin;
  else if (s > zoonOutMax)
    s = zoonOutMax;
  if (auto* cam = object().get<eng::CameraView>()) cam->orthographic_size = s;
}

void CameraPan::pinch_zoom() {
  const auto& t = eng::input().touches();
  if (t.size() < 2) return;
  // Subtracting each touch's delta gives its place in the previous frame, so a pinch needs no
  // state of its own.
  glm::vec2 p0 = t[0].position - t[0].delta, p1 = t[1].position - t[1].delta;
  float d_prev = glm::distance(p0, p1);
  float d_now = glm::distance(t[0].position, t[1].position);
  const auto* cam = object().get<eng::CameraView>();
  if (!cam) return;
  // Spreading the fingers shrinks the orthographic size, which zooms in. From 100 to 120 pixels
  // apart at zoom_speed 0.05, the size asked for is 1 smaller.
  set_size_clamped(cam->orthographic_size - (d_now - d_prev) * zoom_speed);
}

void CameraPan::on_frame() {
  eng::InputState& in = eng::input();
  if (in.pointer_went_down() && scroll_accept) touchStart = world_point(in.pointer_position());
  if (in.held_touch_count() == 2) {
    pinch_zoom();
    // Closing the lock here keeps the finger left after a pinch from dragging the view against an
    // old touchStart.
    scroll_accept = false;
  }
  if (in.pointer_held() && scroll_accept) {
    // Keeps the grabbed world point under the pointer. If touchStart.x is 10 and the pointer is
    // now over 12, the camera moves by -2, which brings 10 back under it.
    glm::vec3 p = object().world_position() + touchStart - world_point(in.pointer_position());
    // The camera travels in the plane z = y, so z is always rebuilt from y. The limits below set
    // both together for the same reason.
    p.z = p.y;
    object().set_world_position(p);
  }
  if (in.held_touch_count() == 0 && !in.pointer_held()) scroll_accept = false;
  // On a desktop the wheel zooms, within the same bounds as a pinch.
  if (float wheel = in.mouse_wheel().y; wheel != 0)
    if (const auto* cam = object().get<eng::CameraView>())
      set_size_clamped(cam->orthographic_size - wheel * wheel_step);
  glm::vec3 p = object().world_position();
  if (p.x > max_x) p.x = max_x;
  if (p.x < min_x) p.x = min_x;
  if (p.y > max_y) p.y = p.z = max_y;
  if (p.y < min_y) p.y = p.z = min_y;
  // Runs after the box limits, so its correction has the last word on the position.
  keep_over_town(p);
  if (p != object().world_position()) object().set_world_position(p);
}

void CameraPan::keep_over_town(glm::vec3& p) const {
  if (!(town_max.x > town_min.x && town_max.y > town_min.y)) return;
  const eng::CameraView* view = object().get<eng::CameraView>();
  if (!view) return;
  eng::Camera cam = view->camera();
  // Tests the proposed place, not the current one: the copied camera is put at p before the rays
  // are cast.
  cam.world[3] = glm::vec4(p, 1.0f);
  const glm::vec2 vp = viewport();
  // Starts inside out, so the first corner replaces both values. The y of lo and hi holds the
  // ground's z.
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(vp.x, 0), glm::vec2(0, vp.y), vp}) {
    auto g = eng::ray_plane(eng::screen_ray(cam, corner, vp), {0, 0, 0}, {0, 1, 0});
    if (!g) return;  // a corner above the horizon: no footprint to keep
    lo = glm::min(lo, glm::vec2(g->x, g->z));
    hi = glm::max(hi, glm::vec2(g->x, g->z));
  }
  // How far the footprint must move along each ground axis.
  auto shift = [](float lo, float hi, float min, float max) {
    // For a town from 0 to 100, a view from 90 to 120 shifts by -20. A view from 0 to 140 is too
    // wide to fit, so its centre moves from 70 to 50, also -20. This case must come first, or a
    // wide view would be pushed to one edge.
    if (hi - lo >= max - min) return (min + max) / 2 - (lo + hi) / 2;
    if (lo < min) return min - lo;
    if (hi > max) return max - hi;
    return 0.0f;
  };
  p.x += shift(lo.x, hi.x, town_min.x, town_max.x);
  // Along z the camera moves in its plane z = y, which carries the footprint by
  // 1 - f.z / f.y for each unit (f: the view's direction).
  const float dz = shift(lo.y, hi.y, town_min.y, town_max.y);
  const glm::vec3 f = eng::screen_ray(cam, vp * 0.5f, vp).direction;
  // A view almost level with the ground would make the division by f.y blow up, so z is then left
  // alone.
  if (dz != 0 && std::abs(f.y) > 1e-4f) {
    // With f.z / f.y = -1 the footprint moves 2 for each unit, so a dz of 10 needs a step of 5 in
    // both y and z.
    const float a = dz / (1.0f - f.z / f.y);
    p.y += a;
    p.z += a;
  }
}

void CameraPan::describe(eng::TypeBuilder<CameraPan>& t) {
  t.shared("scroll_accept", &CameraPan::scroll_accept)
      .field("touchStart", &CameraPan::touchStart)
      .field("zoomOutMin", &CameraPan::zoomOutMin)
      .field("zoonOutMax", &CameraPan::zoonOutMax)
      .field("zoom_speed", &CameraPan::zoom_speed)
      .field("max_x", &CameraPan::max_x)
      .field("min_x", &CameraPan::min_x)
      .field("max_y", &CameraPan::max_y)
      .field("min_y", &CameraPan::min_y)
      .field("town_min", &CameraPan::town_min)
      .field("town_max", &CameraPan::town_max)
      .field("wheel_step", &CameraPan::wheel_step)
      .op("PanTouch", &CameraPan::PanTouch);
}
ENG_COMPONENT(CameraPan);

}  // namespace hv
