// The atlas paints the icons registered by name, then its own plain shapes; the engine
// registers no icon of its own beyond those.
#include "engine/render/sprite_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

size_t opaque_pixels(const eng::SpriteAtlas& a, const std::string& name) {
  std::vector<uint8_t> px;
  a.copy_sprite(a.sprite_id(name), px);
  size_t n = 0;
  for (size_t i = 3; i < px.size(); i += 4) n += px[i] > 127;
  return n;
}

TEST(SpriteAtlas, PaintsTheRegisteredIconsInOrderThenItsPlainShapes) {
  eng::register_icon("test_disc", [](eng::VectorCanvas& c) {
    c.circle({50, 50}, 40, glm::vec4(1));
  });
  eng::register_icon("test_bar", [](eng::VectorCanvas& c) {
    c.rect({10, 40}, {90, 60}, glm::vec4(1));
  });
  eng::SpriteAtlas a;
  a.build();
  std::vector<std::string> want = eng::registered_icons();
  for (const char* plain : {"panel", "shadow", "circle", "white"}) want.push_back(plain);
  EXPECT_EQ(a.names(), want);
  EXPECT_TRUE(std::find(want.begin(), want.end(), "test_disc") != want.end());
  // A disc of radius 40 covers about half the cell, the bar about a sixth.
  const double cell = 120.0 * 120.0;
  EXPECT_NEAR(opaque_pixels(a, "test_disc") / cell, 3.1416 * 0.4 * 0.4, 0.03);
  EXPECT_NEAR(opaque_pixels(a, "test_bar") / cell, 0.8 * 0.2, 0.03);

  // Registering a name again replaces its painter; a dropped one is gone from new atlases.
  eng::register_icon("test_bar", [](eng::VectorCanvas& c) {
    c.rect({10, 10}, {90, 90}, glm::vec4(1));
  });
  eng::unregister_icon("test_disc");
  eng::SpriteAtlas b;
  b.build();
  EXPECT_FALSE(b.sprite_id("test_disc"));
  EXPECT_NEAR(opaque_pixels(b, "test_bar") / cell, 0.8 * 0.8, 0.03);
  EXPECT_EQ(std::count(b.names().begin(), b.names().end(), "test_bar"), 1);
  eng::unregister_icon("test_bar");
}

TEST(SpriteAtlas, NamesOnlyBuildGivesTheSameIdsWithoutPixels) {
  eng::register_icon("test_dot", [](eng::VectorCanvas& c) {
    c.circle({50, 50}, 10, glm::vec4(1));
  });
  eng::SpriteAtlas painted, names;
  painted.build();
  names.build(false);
  EXPECT_TRUE(names.built());
  EXPECT_FALSE(names.painted());
  ASSERT_EQ(names.names(), painted.names());
  for (const std::string& n : names.names())
    EXPECT_EQ(names.rect(names.sprite_id(n)).uv0, painted.rect(painted.sprite_id(n)).uv0) << n;
  std::vector<uint8_t> px;
  names.copy_sprite(names.sprite_id("test_dot"), px);  // nothing to copy, and no crash
  EXPECT_TRUE(px.empty());
  eng::unregister_icon("test_dot");
}

TEST(SpriteAtlas, NoSpriteMapsToPureWhiteAndPanelsSlice) {
  eng::SpriteAtlas a;
  a.build();
  glm::vec2 uv = a.white_uv();
  EXPECT_EQ(a.rect(eng::SpriteId{}).uv0, uv);
  EXPECT_EQ(a.rect(eng::SpriteId{9999}).uv0, uv);  // an id from nowhere draws plain
  int x = static_cast<int>(uv.x * a.size().x), y = static_cast<int>(uv.y * a.size().y);
  const uint8_t* p = &a.pixels()[(static_cast<size_t>(y) * a.size().x + x) * 4];
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], 255);
  EXPECT_GT(a.rect(a.sprite_id("panel")).border, 0);
  EXPECT_FALSE(a.sprite_id("no_such_icon"));
  EXPECT_FALSE(a.sprite_id(""));
}

TEST(SpriteAtlas, GlyphOutlinesFitTheAskedHeight) {
  auto dollar = eng::glyph_contours('$', {50, 50}, 40);
  ASSERT_FALSE(dollar.empty());
  float lo = 1e9f, hi = -1e9f;
  for (const eng::Contour& c : dollar)
    for (glm::vec2 p : c) {
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
  EXPECT_NEAR(hi - lo, 40.0f, 1.0f);
  EXPECT_NEAR((hi + lo) / 2, 50.0f, 1.0f);
}

}  // namespace

namespace {

// What the atlas finds to draw without sampling it must match its own pixels.
TEST(SpriteAtlas, PlainPartsMatchThePixels) {
  eng::SpriteAtlas a;
  a.build();
  const eng::SpriteRect& panel = a.rect(a.sprite_id("panel"));
  EXPECT_EQ(panel.flat_cells & 0x1ff, 0b010111010);  // the middle and edges; not the corners
  EXPECT_EQ(panel.flat[4], (eng::Rgba8{255, 255, 255, 255}));
  EXPECT_TRUE(a.rect(a.sprite_id("white")).flat_cells & eng::kWholeFlat);
  EXPECT_FALSE(a.rect(a.sprite_id("circle")).flat_cells & eng::kWholeFlat);
  // The shadow: a flat middle, edges that ramp up from its outer edge, as painted.
  const eng::SpriteRect& s = a.rect(a.sprite_id("shadow"));
  EXPECT_TRUE(s.flat_cells & (1u << 4));
  EXPECT_EQ(s.ramp_cells, 0b010101010);
  const int b = static_cast<int>(s.border);
  auto alpha = [&](int x, int y) {
    return static_cast<int>(
        a.pixels()[(static_cast<size_t>(s.pos.y + y) * a.size().x + s.pos.x + x) * 4 + 3]);
  };
  const int mid_x = s.size.x / 2, mid_y = s.size.y / 2;
  for (int k = 0; k < eng::kRampSamples; ++k) {
    int d = std::min(b * k / (eng::kRampSamples - 1), b - 1);
    EXPECT_NEAR(s.ramp[0][k][3], alpha(mid_x, d), 40) << "top " << k;
    EXPECT_NEAR(s.ramp[1][k][3], alpha(d, mid_y), 40) << "left " << k;
    EXPECT_NEAR(s.ramp[2][k][3], alpha(s.size.x - 1 - d, mid_y), 40) << "right " << k;
    EXPECT_NEAR(s.ramp[3][k][3], alpha(mid_x, s.size.y - 1 - d), 40) << "bottom " << k;
  }
  EXPECT_LT(s.ramp[0][0][3], s.ramp[0][eng::kRampSamples - 1][3]);
}

}  // namespace
