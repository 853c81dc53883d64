#pragma once
// What scene files put on objects to be seen: cameras, shapes, road strips.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/scene/fwd.h"
#include "engine/time/tween.h"

namespace eng {

// A camera on an object; it looks along the object's forward axis (+Z).
class CameraView : public Component {
 public:
  bool orthographic = false;
  float field_of_view = 60.0f;  // degrees, vertical
  float orthographic_size = 5.0f;
  float near_clip = 0.3f;
  float far_clip = 1000.0f;
  glm::vec4 clear_color{0.53f, 0.74f, 0.9f, 1.0f};
  int depth = 0;  // the highest live camera draws the scene
  // The render-level camera for the object's current placement.
  Camera camera() const;
  // The camera of the scene (highest depth among live ones), or none. Cheap: live cameras
  // keep a list of themselves.
  static CameraView* main();
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  static void describe(TypeBuilder<CameraView>& t);
};

// A unit primitive scaled by `size`: "box", "cylinder" (along Y), "wedge" (a ramp), "plane".
class Shape : public Component {
 public:
  std::string kind = "box";
  glm::vec3 size{1, 1, 1};
  glm::vec3 offset{0, 0, 0};
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
  int segments = 16;
  static void describe(TypeBuilder<Shape>& t);
};

// A road surface laid along a path of points (world units, in the object's frame).
class RoadStrip : public Component {
 public:
  std::vector<glm::vec3> points;
  float width = 8.0f;
  glm::vec4 color{0.3f, 0.3f, 0.32f, 1.0f};
  static void describe(TypeBuilder<RoadStrip>& t);
};

// A particle effect on an object (dust puffs, exhaust smoke, boost flames).
class Particles : public Component {
 public:
  bool play_on_wake = true;
  float emission_rate = 10.0f;
  int burst = 0;
  bool looping = true;
  float duration = 1.0f;
  float lifetime = 1.0f;
  float start_speed = 1.0f;
  float cone = 15.0f;
  float start_size = 0.2f;
  float end_size = 0.2f;
  glm::vec4 start_color{1, 1, 1, 1};
  glm::vec4 end_color{1, 1, 1, 0};
  glm::vec3 gravity{0, 0, 0};

  void play();
  void stop();
  bool is_playing() const { return emitter_.is_playing(); }
  void set_emission_rate(float per_second) { emitter_.set_emission_rate(per_second); }
  float current_emission_rate() const { return emitter_.emission_rate(); }
  void set_looping(bool on) { emitter_.set_looping(on); }
  const ParticleEmitter& emitter() const { return emitter_; }

  void on_wake() override;
  void on_frame() override;
  static void describe(TypeBuilder<Particles>& t);

 private:
  ParticleSettings settings() const;
  ParticleEmitter emitter_;
};

extern const TweenProperty kTweenOrthographicSize;
TweenHandle tween_orthographic_size(CameraView& cam, float to, float duration,
                                    Ease curve = Ease::QuadOut);

}  // namespace eng
