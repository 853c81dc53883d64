// Primitive generators and camera maths, on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"
#include "engine/render/mesh.h"

namespace {

// Every triangle's winding agrees with its vertex normals (fronts face outward),
// and every index is in range.
void expect_consistent(const eng::MeshData& m, const char* what) {
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const auto& a = m.vertices[m.indices[t]];
    const auto& b = m.vertices[m.indices[t + 1]];
    const auto& c = m.vertices[m.indices[t + 2]];
    glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0) << what << " triangle " << t / 3;
  }
}

glm::vec3 extent(const eng::MeshData& m, glm::vec3* lo_out = nullptr) {
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const auto& v : m.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  if (lo_out) *lo_out = lo;
  return hi - lo;
}

TEST(Meshes, PrimitivesAreUnitSizedAndFaceOutward) {
  struct Case {
    const char* name;
    std::function<eng::MeshData()> make;
    glm::vec3 size;
  } cases[] = {{"box", eng::make_box, {1, 1, 1}},
               {"cylinder", [] { return eng::make_cylinder(12); }, {1, 1, 1}},
               {"wedge", eng::make_wedge, {1, 1, 1}},
               {"plane", eng::make_plane, {1, 0, 1}},
               {"quad", eng::make_quad, {1, 1, 0}},
               {"soft disc", eng::make_soft_disc, {1, 1, 0}}};
  for (const Case& c : cases) {
    eng::MeshData m = c.make();
    expect_consistent(m, c.name);
    glm::vec3 e = extent(m);
    EXPECT_NEAR(e.x, c.size.x, 1e-4f) << c.name;
    EXPECT_NEAR(e.y, c.size.y, 1e-4f) << c.name;
    EXPECT_NEAR(e.z, c.size.z, 1e-4f) << c.name;
  }
  EXPECT_EQ(eng::make_box().indices.size(), 36u);
  // Segment counts are clamped, never zero or huge.
  EXPECT_EQ(eng::make_cylinder(0).indices.size(), eng::make_cylinder(3).indices.size());
  EXPECT_EQ(eng::make_cylinder(100000).indices.size(), eng::make_cylinder(256).indices.size());
}

TEST(Meshes, RoadFollowsThePathAtItsWidthAndFacesUp) {
  std::vector<glm::vec3> path = {{0, 0, 0}, {10, 0, 0}, {20, 1, 10}, {20, 1, 10}, {20, 2, 30}};
  eng::MeshData m = eng::make_road(path, 4, {});
  expect_consistent(m, "road");
  ASSERT_EQ(m.vertices.size(), 8u);  // the repeated point is dropped
  for (size_t i = 0; i < m.vertices.size(); i += 2) {
    EXPECT_NEAR(glm::distance(m.vertices[i].position, m.vertices[i + 1].position), 4, 1e-4f);
    EXPECT_GT(m.vertices[i].normal.y, 0.99f);
  }
  // Centre line on the path.
  EXPECT_NEAR(glm::distance((m.vertices[2].position + m.vertices[3].position) * 0.5f, path[1]), 0,
              1e-4f);
  // Banking tilts the strip: one edge rises, the other sinks, the width stays.
  eng::MeshData banked = eng::make_road({{0, 0, 0}, {10, 0, 0}}, 4, {30, 30});
  expect_consistent(banked, "banked road");
  EXPECT_NEAR(std::abs(banked.vertices[0].position.y - banked.vertices[1].position.y), 2.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(banked.vertices[0].position, banked.vertices[1].position), 4, 1e-4f);
  // Degenerate paths give nothing rather than NaNs.
  EXPECT_TRUE(eng::make_road({{1, 0, 1}}, 4).indices.empty());
  EXPECT_TRUE(eng::make_road({{1, 0, 1}, {1, 0, 1}}, 4).indices.empty());
  EXPECT_TRUE(eng::make_road({{0, 0, 0}, {5, 0, 0}}, 0).indices.empty());
}

// A road's points come a metre apart; where it runs straight, long quads cover the same
// strip with fewer triangles, a few metres at most; curves and changes of grade keep
// every point.
TEST(Meshes, RoadRunsStraightInFewQuadsOverTheSameStrip) {
  std::vector<glm::vec3> path;
  for (int i = 0; i <= 40; ++i) path.push_back({0, 0, static_cast<float>(i)});  // flat
  for (int i = 1; i <= 20; ++i) path.push_back({0, i * 0.1f, 40.0f + i});       // a climb
  for (int i = 1; i <= 10; ++i) {                                               // a bend
    float a = glm::radians(9.0f * static_cast<float>(i));
    path.push_back({10 - 10 * std::cos(a), 2, 60 + 10 * std::sin(a)});
  }
  eng::MeshData m = eng::make_road(path, 6, {});
  expect_consistent(m, "road");
  std::vector<glm::vec3> centre;
  for (size_t i = 0; i < m.vertices.size(); i += 2)
    centre.push_back((m.vertices[i].position + m.vertices[i + 1].position) * 0.5f);
  // The flat 40 m in quads of 8 m; in all about a third of the points.
  EXPECT_EQ(std::count_if(centre.begin(), centre.end(), [](glm::vec3 c) { return c.z < 39.5f; }),
            5);
  EXPECT_LT(centre.size(), path.size() / 3);
  EXPECT_EQ(centre.front(), path.front());
  EXPECT_EQ(centre.back(), path.back());
  for (size_t i = 0; i + 1 < centre.size(); ++i)
    EXPECT_LE(glm::distance(centre[i], centre[i + 1]), 8.0f + 1e-3f) << i;
  // Every point of the path is still on the strip's centre line, and the bend's are kept.
  for (const glm::vec3& p : path) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < centre.size(); ++i) {
      glm::vec3 ab = centre[i + 1] - centre[i];
      float t = std::clamp(glm::dot(p - centre[i], ab) / glm::dot(ab, ab), 0.0f, 1.0f);
      best = std::min(best, glm::distance(p, centre[i] + ab * t));
    }
    EXPECT_LT(best, 1e-3f) << p.x << " " << p.y << " " << p.z;
  }
  for (size_t k = path.size() - 10; k < path.size(); ++k) {
    bool kept = false;
    for (const glm::vec3& c : centre) kept = kept || glm::distance(c, path[k]) < 1e-4f;
    EXPECT_TRUE(kept) << "bend point " << k;
  }
  // The crest where the flat meets the climb stays: one quad across it would cut the corner.
  bool crest = false;
  for (const glm::vec3& c : centre) crest = crest || glm::distance(c, glm::vec3(0, 0, 40)) < 1e-4f;
  EXPECT_TRUE(crest);
}

TEST(Meshes, CompoundBakesPartsWithTheirPlaceAndColour) {
  eng::ModelPart cab;
  cab.local = glm::translate(glm::mat4(1), {2, 0, 0});
  cab.colour = {1, 0, 0, 1};
  eng::ModelPart wheel;
  wheel.kind = eng::PrimitiveKind::cylinder;
  wheel.segments = 8;
  wheel.local =
      glm::scale(glm::rotate(glm::mat4(1), glm::radians(90.0f), {1, 0, 0}), {0.5f, 0.2f, 0.5f});
  wheel.colour = {0.1f, 0.1f, 0.1f, 1};
  eng::ModelPart mirrored = cab;
  mirrored.local = glm::scale(glm::translate(glm::mat4(1), {-2, 0, 0}), {-1, 1, 1});
  eng::MeshData m = eng::make_compound({cab, wheel, mirrored});
  expect_consistent(m, "compound");  // the mirrored part is turned right side out
  EXPECT_EQ(m.vertices.size(), 24u + eng::make_cylinder(8).vertices.size() + 24u);
  EXPECT_EQ(m.vertices[0].colour[0], 255);
  EXPECT_EQ(m.vertices[0].colour[1], 0);
  EXPECT_NEAR(m.vertices[0].position.x, 2.5f, 1e-5f);
  EXPECT_EQ(m.vertices[24].colour[0], 26);
  glm::vec3 lo;
  glm::vec3 e = extent(m, &lo);
  EXPECT_NEAR(e.x, 5, 1e-4f);
  EXPECT_NEAR(lo.x, -2.5f, 1e-4f);
}

TEST(Cameras, ScreenAndWorldConvertBothWays) {
  for (bool ortho : {false, true}) {
    eng::Camera cam;
    cam.orthographic = ortho;
    cam.ortho_size = 10;
    cam.world = eng::look_at_world({5, 20, 20}, {0, 0, 0});
    const glm::vec2 vp(1280, 720);
    // The view's centre looks at the target.
    eng::Ray centre = eng::screen_ray(cam, vp * 0.5f, vp);
    auto hit = eng::ray_plane(centre, {0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(hit) << ortho;
    EXPECT_NEAR(glm::length(*hit), 0, 1e-3f) << ortho;
    // A world point goes to the screen and back to itself.
    glm::vec3 p(3, 0, -4);
    glm::vec3 s = eng::world_to_screen(cam, p, vp);
    EXPECT_GT(s.z, 0);
    glm::vec3 back = eng::screen_to_world(cam, {s.x, s.y}, vp, s.z);
    EXPECT_NEAR(glm::distance(back, p), 0, 1e-2f) << ortho;
    auto on_ground = eng::ray_plane(eng::screen_ray(cam, {s.x, s.y}, vp), {0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(on_ground);
    EXPECT_NEAR(glm::distance(*on_ground, p), 0, 1e-2f) << ortho;
  }
}

TEST(Cameras, ScreenYGrowsDownAndOrthoSizeIsHalfTheHeight) {
  eng::Camera cam;
  cam.orthographic = true;
  cam.ortho_size = 5;
  cam.world = eng::look_at_world({0, 0, 10}, {0, 0, 0});
  const glm::vec2 vp(800, 400);
  glm::vec3 top = eng::screen_to_world(cam, {400, 0}, vp, 10);
  glm::vec3 bottom = eng::screen_to_world(cam, {400, 400}, vp, 10);
  EXPECT_NEAR(top.y, 5, 1e-4f);
  EXPECT_NEAR(bottom.y, -5, 1e-4f);
  glm::vec3 right = eng::screen_to_world(cam, {800, 200}, vp, 10);
  EXPECT_NEAR(right.x, 10, 1e-4f);  // aspect 2
  // Behind the camera: negative depth; rays parallel to a plane miss it.
  EXPECT_LT(eng::world_to_screen(cam, {0, 0, 20}, vp).z, 0);
  EXPECT_FALSE(eng::ray_plane({{0, 1, 0}, {1, 0, 0}}, {0, 0, 0}, {0, 1, 0}));
  EXPECT_FALSE(eng::ray_plane({{0, 1, 0}, {0, 1, 0}}, {0, 0, 0}, {0, 1, 0}));  // plane behind
  // Looking straight down does not break look_at.
  glm::mat4 down = eng::look_at_world({0, 10, 0}, {0, 0, 0});
  EXPECT_NEAR(glm::dot(-glm::vec3(down[2]), glm::vec3(0, -1, 0)), 1, 1e-5f);
}

}  // namespace
