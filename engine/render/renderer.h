#pragma once
// The GL renderer: cached meshes drawn instanced, lit per vertex by one sun and a
// hemisphere of sky and ground light, hazed with distance, the sky behind them; then the
// batched 2D interface pass (a few draws: plain quads apart from textured ones). Opaque
// meshes draw nearest first, meshes outside the view are skipped. Calls from the frame loop:
//   begin_frame(clear) -> set_camera(..) -> draw_mesh/draw_particles ... ->
//   draw_ui_rect/draw_text ... -> end_frame() -> [read_pixels/screenshot] -> Window::swap()
// Per-frame work reuses its buffers: no heap allocation once the lists have grown.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/interface_art.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/ui_batch.h"

namespace eng {

class Window;

// One sun, a hemisphere of ambient light (sky above, ground below), distance haze and
// the sky's gradient.
struct LightSettings {
  glm::vec3 direction{-0.35f, -1.0f, -0.45f};  // the way the light travels
  glm::vec3 colour{0.8f, 0.8f, 0.78f};
  glm::vec3 sky_ambient{0.38f, 0.4f, 0.45f};     // light from above
  glm::vec3 ground_ambient{0.38f, 0.4f, 0.45f};  // light from below
  // Haze: none while fog_end <= fog_start. Distance is measured from the camera, or
  // from fog_centre with only the axes of fog_axes counted (an overhead view: x and z).
  glm::vec3 fog_colour{0.8f, 0.88f, 0.92f};
  float fog_start = 0, fog_end = 0;
  bool fog_from_camera = true;
  glm::vec3 fog_centre{0};
  glm::vec3 fog_axes{1, 0, 1};
  // The sky drawn behind everything by draw_sky(): top of the sky, and at the horizon.
  glm::vec3 sky_top{0.37f, 0.62f, 0.9f};
  glm::vec3 sky_horizon{0.8f, 0.88f, 0.92f};
};

// What the last finished frame cost, for tests and benchmarks.
struct FrameStats {
  int draw_calls = 0;
  int mesh_instances = 0;  // drawn
  int culled = 0;          // queued, but outside the view
  int triangles = 0;       // of the drawn meshes
  int ui_quads = 0;
  int reused = 0;              // queued, but taken from the still layer: not drawn again
  bool still_redrawn = false;  // the still layer was drawn afresh
};

class Renderer {
 public:
  struct Options {
    FontLibrary::Options fonts;
  };
  // Builds fonts, icons, shaders and buffers in the window's current GL context;
  // nullptr with the reason in `why` on failure.
  static std::unique_ptr<Renderer> create(Window& window, const Options& options, std::string* why);
  // The same with the fonts and icons made already (see InterfaceArtJob).
  static std::unique_ptr<Renderer> create_with(Window& window, InterfaceArt art, std::string* why);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // --- meshes: built once, cached by key ---
  // The mesh cached under `key`, or none.
  MeshId find_mesh(std::string_view key) const;
  // Uploads `data` under `key`; an existing key returns its mesh unchanged.
  MeshId add_mesh(std::string_view key, const MeshData& data);
  // Replaces the geometry under `key` (a road rebuilt after editing), or adds it.
  MeshId replace_mesh(std::string_view key, const MeshData& data);
  MeshId box();
  MeshId cylinder(int segments = 16);
  MeshId wedge();
  MeshId plane();
  MeshId quad();
  MeshId road(std::string_view key, const std::vector<glm::vec3>& path, float width,
              const std::vector<float>& bank_deg = {});
  MeshId model(std::string_view key, const std::vector<ModelPart>& parts);
  // A model's two meshes (solid parts, soft shadows) under `key` and key + ":shadow";
  // either may be none when the model has no such parts.
  std::pair<MeshId, MeshId> model_meshes(std::string_view key, const std::vector<ModelPart>& parts,
                                         float gradient);

  // --- frame ---
  // Clears colour and depth and starts the frame's lists; the viewport follows the window.
  void begin_frame(glm::vec4 clear_colour);
  // Sets the camera for the following mesh draws (earlier draws keep their camera).
  void set_camera(const Camera& camera);
  void set_camera(const glm::mat4& view, const glm::mat4& projection);
  void set_light(const LightSettings& light);
  const LightSettings& light() const;
  // Draws the sky's gradient behind what this camera draws (perspective cameras only).
  void draw_sky();
  // Clears depth only, so that later draws go on top (an overlay camera).
  void clear_depth();
  // One mesh; colour multiplies the vertex colours; alpha < 1 (or a mesh with translucent
  // vertices) draws blended after opaques. Meshes outside the view are skipped.
  void draw_mesh(MeshId mesh, const glm::mat4& model, glm::vec4 colour);
  // The same, without fog (`fogged` false) or light (`lit` false).
  void draw_mesh(MeshId mesh, const glm::mat4& model, glm::vec4 colour, bool lit, bool fogged);
  // What the rest stands on (the land under a road): drawn after the other opaque meshes,
  // so that what covers it fails the depth test before it is shaded.
  void draw_ground(MeshId mesh, const glm::mat4& model, glm::vec4 colour);
  // An emitter's live particles: camera-facing quads (unlit) or small lit cubes.
  void draw_particles(const ParticleEmitter& emitter);
  // One interface rect (see UiRect); drawn after all meshes, by order.
  void draw_ui_rect(const UiRect& rect);
  // A cached text with its box's top-left corner at `pos` (pixels), turned by `angle`
  // (anticlockwise on screen, radians) about `pivot`.
  void draw_text(TextId text, glm::vec2 pos, glm::vec4 colour, int order = 0, float alpha = 1.0f,
                 glm::vec4 clip = {0, 0, 0, 0}, float angle = 0, glm::vec2 pivot = {0, 0});
  // Draws what is queued; the back buffer then holds the frame.
  void end_frame();
  // The still layer (on by default where the 3D has a target of its own): while the view
  // stays the same, what stood still is kept as a picture and only what is new or moved is
  // drawn over it. Off, every frame draws everything.
  void set_still_layer(bool on);

  // --- texts ---
  TextId create_text();
  void destroy_text(TextId id);
  // Sets a text's string, style and box; the layout is rebuilt only on change.
  bool set_text(TextId id, std::string_view text, const TextStyle& style, glm::vec2 box);
  const TextCache& texts() const { return texts_; }

  // --- read-back (between end_frame and swap) ---
  // RGBA8 of a rectangle given from the top left; rows top-down.
  bool read_pixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) const;
  // The whole back buffer as a PNG file; false (with why) when it cannot be written whole.
  bool screenshot(const std::string& path, std::string* error = nullptr) const;

  const FontLibrary& fonts() const { return fonts_; }
  const SpriteAtlas& sprites() const { return sprites_; }
  SpriteId sprite_id(std::string_view name) const { return sprites_.sprite_id(name); }
  glm::ivec2 viewport() const { return viewport_; }
  const FrameStats& last_frame() const { return stats_; }

 private:
  struct Impl;
  explicit Renderer(Window& window);
  void flush_meshes();
  void queue_mesh(MeshId mesh, const glm::mat4& model, glm::vec4 colour, bool lit, bool fogged,
                  bool ground);
  unsigned upload_ui_atlas(InterfaceArt& art);
  Window* window_;
  FontLibrary fonts_;
  SpriteAtlas sprites_;
  TextCache texts_;
  UiBatch ui_;
  glm::ivec2 viewport_{0, 0};
  FrameStats stats_;
  FrameStats building_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
