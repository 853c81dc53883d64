// The icons' rasteriser: however an outline is filled (spans for a convex one, edges sorted
// into tiles for the rest), it must paint what the distance to its edges says, pixel by pixel.
#include "engine/render/vector_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace {

using eng::Contour;
using V = glm::vec2;

constexpr int kSide = 64;
constexpr float kScale = 0.64f;  // 100 x 100 design units on the canvas

std::vector<uint8_t> painted(const std::vector<Contour>& cs, glm::vec4 colour, float grow) {
  eng::VectorCanvas c(kSide, kSide);
  c.set_view({0, 0}, kScale);
  c.shape(cs, eng::Paint(colour), grow);
  std::vector<uint8_t> px;
  c.to_rgba8(px);
  return px;
}

// Every pixel's coverage from its signed distance to every edge (negative inside, even-odd),
// the slow way.
std::vector<uint8_t> by_distance(const std::vector<Contour>& cs, glm::vec4 colour, float grow) {
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * 4);
  const float g = grow * kScale;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const V p(x + 0.5f, y + 0.5f);
      float d2 = 1e30f;
      bool inside = false;
      for (const Contour& c : cs)
        for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
          const V a = c[j] * kScale, b = c[i] * kScale, ab = b - a;
          const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
          const V e = p - (a + ab * t);
          d2 = std::min(d2, glm::dot(e, e));
          if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
            inside = !inside;
        }
      const float d = inside ? -std::sqrt(d2) : std::sqrt(d2);
      const float cov = std::clamp(0.5f - (d - g), 0.0f, 1.0f);
      const glm::vec4 pre(glm::vec3(colour) * colour.a * cov, colour.a * cov);
      for (int k = 0; k < 4; ++k)
        out[(static_cast<size_t>(y) * kSide + x) * 4 + k] =
            static_cast<uint8_t>(std::clamp(pre[k], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  return out;
}

Contour ring(V c, float r, int n, float turn = 0) {
  Contour out;
  for (int k = 0; k < n; ++k) {
    float a = turn + 6.2831853f * k / n;
    out.push_back(c + r * V(std::cos(a), std::sin(a)));
  }
  return out;
}

TEST(VectorCanvas, OutlinesPaintWhatTheirDistanceSays) {
  Contour star;  // turns one way at every corner, but twice round: not convex
  for (int k = 0; k < 5; ++k)
    star.push_back(V(50, 50) + 40.0f * V(std::cos(k * 2.5133f), std::sin(k * 2.5133f)));
  Contour cog;  // teeth: concave, with many short edges
  for (int k = 0; k < 32; ++k)
    cog.push_back(V(50, 50) + ((k % 4 < 2) ? 44.0f : 32.0f) *
                                  V(std::cos(k * 0.19635f), std::sin(k * 0.19635f)));
  struct Case {
    const char* name;
    std::vector<Contour> outlines;
    float grow;
  } cases[] = {
      // Convex: filled in spans.
      {"square", {{{10, 10}, {90, 10}, {90, 90}, {10, 90}}}, 0},
      {"turned rectangle", {{{50, 5}, {95, 40}, {55, 95}, {8, 60}}}, 0},
      {"thin sliver", {{{5, 50}, {95, 40}, {95, 56}}}, 0},
      {"small", {{{40, 40}, {48, 41}, {45, 47}}}, 0.3f},
      {"hexagon grown", {ring({50, 50}, 38, 6)}, 2.5f},
      {"clockwise", {{{10, 90}, {90, 90}, {90, 10}, {10, 10}}}, 0.3f},
      // The rest: edges sorted into tiles.
      {"star", {star}, 0},
      {"cog with a hole", {cog, ring({50, 50}, 13, 24)}, 0},
      {"cog with a hole, grown", {cog, ring({50, 50}, 13, 24)}, 2.5f},
      {"cog shrunk", {cog}, -1.5f},
      {"L shape", {{{10, 10}, {40, 10}, {40, 60}, {90, 60}, {90, 90}, {10, 90}}}, 0.3f},
      {"two squares apart",
       {{{5, 5}, {30, 5}, {30, 30}, {5, 30}}, {{60, 60}, {95, 60}, {95, 95}}},
       0},
      {"overlapping squares cancel",
       {{{10, 10}, {70, 10}, {70, 70}, {10, 70}}, {{30, 30}, {90, 30}, {90, 90}, {30, 90}}},
       0},
      {"off the canvas", {{{-40, 20}, {160, 30}, {150, 140}, {60, 70}, {-30, 130}}}, 1.0f},
      {"far away too",
       {{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {{5000, 5000}, {5001, 5000}, {5000, 5001}}},
       0},
  };
  const glm::vec4 colour(1, 0.5f, 0.2f, 0.9f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> got = painted(c.outlines, colour, c.grow);
    std::vector<uint8_t> want = by_distance(c.outlines, colour, c.grow);
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    size_t covered = 0, partly = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      worst = std::max(worst, std::abs(got[i] - want[i]));
      covered += i % 4 == 3 && want[i] > 0;
      partly += i % 4 == 3 && want[i] > 0 && want[i] < 229;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(covered, 20u);
    EXPECT_GT(partly, 4u);  // edges to get right, not just solid runs
  }
}

}  // namespace
