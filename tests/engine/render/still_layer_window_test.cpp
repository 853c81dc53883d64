// The still layer changes no pixel: the same frames, drawn with it and without it in a real
// window, come out the same to the byte. The frame statistics show that it did its work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace {

using eng::Renderer;

// What one frame holds. The town is a grid of boxes on a ground, a translucent shadow and a
// sky; the rest changes from frame to frame.
struct StillFrame {
  const char* what;
  glm::vec3 eye{0, 9, 16};
  glm::vec3 house{0, 0.6f, 3};  // the box that moves
  bool puff = false;            // particles in front
  bool box_gone = false;        // one box of the grid not drawn
  bool hut_tall = false;        // the hut's mesh replaced by a taller one
  bool overlay = false;         // a second camera after clear_depth
  glm::vec3 sun{0.8f, 0.8f, 0.78f};
  glm::vec4 clear{0.55f, 0.7f, 0.85f, 1};
  // What the layer is to do (checked with it on).
  enum { all_drawn, nothing_drawn, new_drawn, redrawn } expect;
};

eng::MeshData hut_mesh(bool tall) {
  eng::MeshData d = eng::make_box();
  for (eng::MeshVertex& v : d.vertices) {
    if (tall && v.position.y > 0) v.position.y *= 3.0f;
    v.colour[0] = 200;
    v.colour[1] = 120;
    v.colour[2] = 60;
  }
  return d;
}

eng::MeshData shadow_mesh() {
  eng::MeshData d = eng::make_plane();
  for (eng::MeshVertex& v : d.vertices) {
    v.colour[0] = v.colour[1] = v.colour[2] = 0;
    v.colour[3] = 110;
  }
  return d;
}

class StillLayerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::WindowSettings ws;
    ws.vsync = false;
    std::string why;
    window_ = eng::Window::create(ws, &why);
    if (!window_) GTEST_SKIP() << "no window: " << why;
    renderer_ = Renderer::create(*window_, {}, &why);
    ASSERT_TRUE(renderer_) << why;
    if (window_->has_depth()) GTEST_SKIP() << "the 3D has no target of its own here";
  }

  // Draws `frames` in order and returns each picture; `stats` gets each frame's figures.
  std::vector<std::vector<uint8_t>> play(const std::vector<StillFrame>& frames, bool layer,
                                         std::vector<eng::FrameStats>& stats) {
    Renderer& r = *renderer_;
    r.set_still_layer(layer);
    const eng::MeshId hut = r.replace_mesh("still_test_hut", hut_mesh(false));
    const eng::MeshId shadow = r.add_mesh("still_test_shadow", shadow_mesh());
    eng::ParticleSettings ps;
    ps.emission_rate = 0;
    ps.burst = 12;
    ps.start_speed = 0;
    ps.spawn_radius = 1.0f;
    ps.start_size = ps.end_size = 0.6f;
    ps.start_colour = ps.end_colour = {1, 1, 1, 0.7f};
    eng::ParticleEmitter puff(ps, 5);
    puff.play();
    puff.step(0.01f, {5.5f, 2.5f, 4});
    std::vector<std::vector<uint8_t>> shots;
    bool tall = false;
    for (const StillFrame& f : frames) {
      if (f.hut_tall != tall) {
        r.replace_mesh("still_test_hut", hut_mesh(f.hut_tall));
        tall = f.hut_tall;
      }
      r.begin_frame(f.clear);
      eng::Camera cam;
      cam.fov_y_deg = 55;
      cam.world = eng::look_at_world(f.eye, {0, 0, 0});
      r.set_camera(cam);
      eng::LightSettings light;
      light.colour = f.sun;
      light.fog_start = 20;
      light.fog_end = 60;
      r.set_light(light);
      r.draw_sky();
      r.draw_ground(r.plane(), glm::scale(glm::mat4(1), {40, 1, 40}), {0.45f, 0.7f, 0.4f, 1});
      int n = 0;
      for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 0; ++z, ++n) {
          if (f.box_gone && n == 9) continue;
          glm::mat4 m = glm::translate(glm::mat4(1), {x * 2.5f, 0.75f, z * 2.5f});
          r.draw_mesh(r.box(), glm::scale(m, {1.2f, 1.5f, 1.2f}),
                      {0.9f, 0.85f - 0.05f * z, 0.7f, 1});
        }
      r.draw_mesh(hut, glm::translate(glm::mat4(1), {-5, 0.5f, 4}), {1, 1, 1, 1});
      r.draw_mesh(shadow, glm::scale(glm::translate(glm::mat4(1), {2, 0.02f, 1}), {3, 1, 2}),
                  {1, 1, 1, 1}, false, true);
      r.draw_mesh(r.box(), glm::translate(glm::mat4(1), f.house), {0.3f, 0.4f, 0.9f, 1});
      if (f.puff) r.draw_particles(puff);
      if (f.overlay) {
        r.clear_depth();
        eng::Camera near;
        near.world = eng::look_at_world({0, 0, 6}, {0, 0, 0});
        r.set_camera(near);
        r.draw_mesh(r.box(), glm::translate(glm::mat4(1), {2, -1, 0}), {1, 0.2f, 0.2f, 1});
      }
      r.end_frame();
      stats.push_back(r.last_frame());
      std::vector<uint8_t>& px = shots.emplace_back();
      EXPECT_TRUE(r.read_pixels(0, 0, r.viewport().x, r.viewport().y, px)) << f.what;
      window_->swap();
    }
    r.set_still_layer(true);
    return shots;
  }

  std::unique_ptr<eng::Window> window_;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(StillLayerWindow, DrawsTheSamePicturesAsAFullRedraw) {
  using F = StillFrame;
  std::vector<F> frames;
  auto add = [&](F f) { frames.push_back(f); };
  // Far apart, and away from the puff and the shadow: what the last frame drew over must be
  // put back where this one draws nothing.
  const glm::vec3 moved{1.5f, 0.6f, 4}, moved_more{-2.5f, 0.6f, 4.5f};
  add({.what = "the town", .expect = F::all_drawn});
  add({.what = "the town again", .expect = F::nothing_drawn});
  add({.what = "a house moved", .house = moved, .expect = F::redrawn});
  add({.what = "it moves on", .house = moved_more, .expect = F::new_drawn});
  add({.what = "a puff in front", .house = moved_more, .puff = true, .expect = F::new_drawn});
  add({.what = "the puff gone", .house = moved_more, .expect = F::new_drawn});
  add({.what = "all still", .house = moved_more, .expect = F::nothing_drawn});
  add({.what = "a kept box gone", .house = moved_more, .box_gone = true, .expect = F::redrawn});
  add({.what = "the box back", .house = moved_more, .expect = F::new_drawn});
  add({.what = "a mesh replaced", .house = moved_more, .hut_tall = true, .expect = F::redrawn});
  add({.what = "dragged",
       .eye = {1, 9, 16},
       .house = moved_more,
       .hut_tall = true,
       .expect = F::all_drawn});
  add({.what = "dragged on",
       .eye = {2, 9, 16},
       .house = moved_more,
       .hut_tall = true,
       .expect = F::all_drawn});
  add({.what = "let go",
       .eye = {2, 9, 16},
       .house = moved_more,
       .hut_tall = true,
       .expect = F::nothing_drawn});
  add({.what = "with an overlay",
       .eye = {2, 9, 16},
       .house = moved_more,
       .hut_tall = true,
       .overlay = true,
       .expect = F::nothing_drawn});
  add({.what = "the overlay gone",
       .eye = {2, 9, 16},
       .house = moved_more,
       .hut_tall = true,
       .expect = F::redrawn});
  add({.what = "another sun",
       .eye = {2, 9, 16},
       .house = moved_more,
       .hut_tall = true,
       .sun = {0.9f, 0.7f, 0.5f},
       .expect = F::all_drawn});
  add({.what = "another clear colour",
       .eye = {2, 9, 16},
       .house = moved_more,
       .hut_tall = true,
       .sun = {0.9f, 0.7f, 0.5f},
       .clear = {0.3f, 0.3f, 0.4f, 1},
       .expect = F::all_drawn});

  std::vector<eng::FrameStats> with, without;
  const auto layered = play(frames, true, with);
  const auto plain = play(frames, false, without);
  ASSERT_EQ(layered.size(), frames.size());
  ASSERT_EQ(plain.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const F& f = frames[i];
    const eng::FrameStats& s = with[i];
    switch (f.expect) {
      case F::all_drawn:
        EXPECT_EQ(s.reused, 0) << f.what;
        EXPECT_FALSE(s.still_redrawn) << f.what;
        break;
      case F::nothing_drawn:
        EXPECT_GE(s.reused, 29) << f.what;
        // Only the overlay's box, drawn over the kept frame.
        EXPECT_EQ(s.mesh_instances, f.overlay ? 1 : 0) << f.what;
        break;
      case F::new_drawn:
        EXPECT_GE(s.reused, 29) << f.what;
        EXPECT_FALSE(s.still_redrawn) << f.what;
        EXPECT_LE(s.mesh_instances, 2 + 12) << f.what;  // the moved house, the shadow, the puff
        break;
      case F::redrawn:
        EXPECT_TRUE(s.still_redrawn) << f.what;
        break;
    }
    EXPECT_EQ(without[i].reused, 0) << f.what;
    EXPECT_GE(without[i].mesh_instances, 30) << f.what;
    ASSERT_EQ(layered[i].size(), plain[i].size()) << f.what;
    size_t differ = 0, first = 0;
    for (size_t p = 0; p < plain[i].size(); p += 4)
      for (size_t k = 0; k < 3; ++k)
        if (layered[i][p + k] != plain[i][p + k]) {
          if (!differ++) first = p / 4;
          break;
        }
    const int w = renderer_->viewport().x;
    EXPECT_EQ(differ, 0u) << f.what << ": first at " << first % w << ", " << first / w;
  }
}

}  // namespace
