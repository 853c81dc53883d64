#include "engine/render/scene_views.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace eng {

Camera CameraView::camera() const {
  Camera c;
  c.orthographic = orthographic;
  c.fov_y_deg = field_of_view;
  c.ortho_size = orthographic_size;
  c.near_clip = near_clip;
  c.far_clip = far_clip;
  // Render cameras look down their -Z; ours look along the object's +Z.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), object().world_position()) *
                glm::mat4_cast(object().world_rotation());
  c.world = glm::rotate(m, glm::radians(180.0f), glm::vec3(0, 1, 0));
  // The game's world has +X on the right when looking along +Z.
  c.mirror_x = true;
  return c;
}

namespace {
std::vector<CameraView*>& live_cameras() {
  static std::vector<CameraView*> cams;
  return cams;
}
void forget_camera(CameraView* c) {
  auto& v = live_cameras();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
}  // namespace

void CameraView::on_enable() {
  forget_camera(this);
  live_cameras().push_back(this);
}
void CameraView::on_disable() {
  forget_camera(this);
}
void CameraView::on_destroy() {
  forget_camera(this);
}

CameraView* CameraView::main() {
  CameraView* best = nullptr;
  World* w = World::current();
  for (CameraView* c : live_cameras()) {
    // Cameras of another world (tests make several) do not count.
    if (!w || &c->world() != w || !c->is_live()) continue;
    if (!best || c->depth > best->depth) best = c;
  }
  return best;
}

void CameraView::describe(TypeBuilder<CameraView>& t) {
  t.field("orthographic", &CameraView::orthographic)
      .field("field_of_view", &CameraView::field_of_view)
      .field("orthographic_size", &CameraView::orthographic_size)
      .field("near_clip", &CameraView::near_clip)
      .field("far_clip", &CameraView::far_clip)
      .field("clear_color", &CameraView::clear_color)
      .field("depth", &CameraView::depth)
      .no_steps();
}
ENG_COMPONENT(CameraView);

void Shape::describe(TypeBuilder<Shape>& t) {
  t.field("kind", &Shape::kind)
      .field("size", &Shape::size)
      .field("offset", &Shape::offset)
      .field("color", &Shape::color)
      .field("segments", &Shape::segments)
      .no_steps();
}
ENG_COMPONENT(Shape);

void RoadStrip::describe(TypeBuilder<RoadStrip>& t) {
  t.field("points", &RoadStrip::points)
      .field("width", &RoadStrip::width)
      .field("color", &RoadStrip::color)
      .no_steps();
}
ENG_COMPONENT(RoadStrip);

ParticleSettings Particles::settings() const {
  ParticleSettings p;
  p.emission_rate = emission_rate;
  p.burst = burst;
  p.looping = looping;
  p.duration = duration;
  p.lifetime = lifetime;
  p.start_speed = start_speed;
  p.cone_deg = cone;
  p.start_size = start_size;
  p.end_size = end_size;
  p.start_colour = start_color;
  p.end_colour = end_color;
  p.gravity = gravity;
  return p;
}

void Particles::on_wake() {
  emitter_.set_settings(settings());
  if (play_on_wake) emitter_.play();
}

void Particles::play() {
  emitter_.play();
}
void Particles::stop() {
  emitter_.stop();
}

void Particles::on_frame() {
  if (!emitter_.is_alive()) return;
  emitter_.step(world().time().delta(), object().world_position(), object().up());
}

void Particles::describe(TypeBuilder<Particles>& t) {
  t.field("play_on_wake", &Particles::play_on_wake)
      .field("emission_rate", &Particles::emission_rate)
      .field("burst", &Particles::burst)
      .field("looping", &Particles::looping)
      .field("duration", &Particles::duration)
      .field("lifetime", &Particles::lifetime)
      .field("start_speed", &Particles::start_speed)
      .field("cone", &Particles::cone)
      .field("start_size", &Particles::start_size)
      .field("end_size", &Particles::end_size)
      .field("start_color", &Particles::start_color)
      .field("end_color", &Particles::end_color)
      .field("gravity", &Particles::gravity);
}
ENG_COMPONENT(Particles);

static glm::vec4 get_ortho(Object& o) {
  CameraView* c = o.get<CameraView>();
  return glm::vec4(c ? c->orthographic_size : 0, 0, 0, 0);
}
static void set_ortho(Object& o, const glm::vec4& v) {
  if (CameraView* c = o.get<CameraView>()) c->orthographic_size = v.x;
}
const TweenProperty kTweenOrthographicSize{get_ortho, set_ortho};

TweenHandle tween_orthographic_size(CameraView& cam, float to, float duration, Ease curve) {
  return tween_float(cam.object(), kTweenOrthographicSize, to, duration, curve);
}

}  // namespace eng
