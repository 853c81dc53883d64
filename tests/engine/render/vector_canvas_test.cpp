// The icons' rasteriser: a convex outline is filled in spans, and must paint exactly what
// the distance to its edges paints everywhere else.
#include "engine/render/vector_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using eng::Contour;
using V = glm::vec2;

std::vector<uint8_t> painted(const std::vector<Contour>& cs, const eng::Paint& p, float grow) {
  eng::VectorCanvas c(64, 64);
  c.set_view({0, 0}, 0.64f);  // 100 x 100 design units
  c.shape(cs, p, grow);
  std::vector<uint8_t> px;
  c.to_rgba8(px);
  return px;
}

TEST(VectorCanvas, ConvexOutlinesPaintAsTheGeneralRuleDoes) {
  // The general rule, forced by a second contour far off the canvas that changes nothing.
  const Contour away{{5000, 5000}, {5001, 5000}, {5000, 5001}};
  Contour hexagon;
  for (int k = 0; k < 6; ++k)
    hexagon.push_back(V(50, 50) + 38.0f * V(std::cos(k * 1.0472f), std::sin(k * 1.0472f)));
  Contour star;  // turns one way at every corner, but twice round: not convex
  for (int k = 0; k < 5; ++k)
    star.push_back(V(50, 50) + 40.0f * V(std::cos(k * 2.5133f), std::sin(k * 2.5133f)));
  struct Case {
    const char* name;
    Contour outline;
    float grow;
  } cases[] = {
      {"square", {{10, 10}, {90, 10}, {90, 90}, {10, 90}}, 0},
      {"turned rectangle", {{50, 5}, {95, 40}, {55, 95}, {8, 60}}, 0},
      {"thin sliver", {{5, 50}, {95, 40}, {95, 56}}, 0},
      {"small", {{40, 40}, {48, 41}, {45, 47}}, 0.3f},
      {"hexagon grown", hexagon, 2.5f},
      {"clockwise", {{10, 90}, {90, 90}, {90, 10}, {10, 10}}, 0.3f},
      {"star", star, 0},
  };
  // One colour: a gradient runs over the bounds of all the contours, the far one's too.
  const eng::Paint colour(glm::vec4(1, 0.5f, 0.2f, 0.9f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> fast = painted({c.outline}, colour, c.grow);
    std::vector<uint8_t> slow = painted({c.outline, away}, colour, c.grow);
    ASSERT_EQ(fast.size(), slow.size());
    int worst = 0;
    size_t covered = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
      worst = std::max(worst, std::abs(fast[i] - slow[i]));
      covered += i % 4 == 3 && slow[i] > 0;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(covered, 20u);
  }
}

}  // namespace
