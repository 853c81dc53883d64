#pragma once
// What scene files put on objects to be seen: cameras, shapes, road strips.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mesh.h"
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

// Model parts in scene files: one object per part, its centre at "at" (metres, in the
// model's frame), turned by "rotation" (degrees), of "size":
//   {"kind": "box" | "cylinder" | "wedge" | "plane" | "sphere" | "blob" | "blob_rect",
//    "size": [x, y, z], "at": [x, y, z], "rotation": [x, y, z], "colour": "#rrggbb[aa]",
//    "segments": N (cylinders, spheres), "taper": T (cylinders: top radius / bottom)}
// A blob is a soft shadow lying in XZ; its colour's alpha is how dark its middle is.
template <>
struct Codec<ModelPart> {
  static std::string read(const Json& j, ModelPart& v, LoadContext& ctx);
  static Json write(const ModelPart& v);
};

// A model file (data/models/<name>.json): {"parts": [...], "gradient": G}.
struct ModelRecipe {
  std::vector<ModelPart> parts;
  float gradient = 0.15f;
};
// The recipe of that name, read once; nullptr with the reason when it cannot be read.
const ModelRecipe* model_recipe(std::string_view name, std::string* error = nullptr);
// Reads a recipe's JSON (a model file's content).
std::string read_model_recipe(const Json& j, ModelRecipe& out);

// Pieces baked into one mesh and drawn as one: a truck's body, a house, a stretch of a
// town's streets. The parts are those of the model file `recipe`, which many objects may
// share, or else the object's own `parts`. `gradient` shades each part darker towards its
// foot; `color` tints the whole. Blob parts are the model's soft shadow.
class Model : public Component {
 public:
  std::string recipe;
  std::vector<ModelPart> parts;
  float gradient = 0.15f;
  glm::vec4 color{1, 1, 1, 1};
  // Land that the rest of the scene stands on: drawn after it (see Renderer::draw_ground).
  bool ground = false;
  // What to bake and the key of its mesh (the same parts give the same key); false when
  // there is nothing to draw (an unreadable recipe, no parts).
  bool source(std::string& key, const std::vector<ModelPart>*& baked, float& baked_gradient) const;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(TypeBuilder<Model>& t);
};

// The light and the air of a scene: one sun, the light of the sky from above and of the
// ground from below, the haze that distance brings and the sky's colours. The first live
// one lights its world; without one a plain default light is used and no sky is drawn.
class Atmosphere : public Component {
 public:
  glm::vec3 sun_direction{-0.4f, -1.0f, -0.3f};  // the way the light travels
  glm::vec4 sun_color{0.78f, 0.74f, 0.66f, 1};
  glm::vec4 sky_light{0.52f, 0.58f, 0.68f, 1};
  glm::vec4 ground_light{0.4f, 0.37f, 0.32f, 1};
  glm::vec4 sky_color{0.37f, 0.62f, 0.9f, 1};      // the top of the sky
  glm::vec4 horizon_color{0.8f, 0.88f, 0.92f, 1};  // the sky low down, and the haze
  float fog_start = 0;                             // metres; no haze while fog_end <= fog_start
  float fog_end = 0;
  // Haze by distance from the camera, or (false) from fog_centre across the ground only:
  // an overhead view's town fades towards its edges.
  bool fog_from_camera = true;
  glm::vec3 fog_centre{0, 0, 0};
  // The sky's gradient behind the view; off where walls hide it all (a showroom): its
  // pixels would still be depth-tested, every frame.
  bool sky = true;
  static Atmosphere* current();
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  static void describe(TypeBuilder<Atmosphere>& t);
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
