// The interface's art made off the window's thread: the icons and glyphs packed where the
// renderer's uvs say, and a font that fails stops it with the reason.
#include "engine/render/interface_art.h"

#include <gtest/gtest.h>

namespace {

using eng::InterfaceArt;

uint8_t art_byte(const InterfaceArt& a, int x, int y, int k) {
  return a.pixels[(static_cast<size_t>(y) * a.size.x + x) * 4 + k];
}

TEST(InterfaceArt, PacksTheIconsAboveTheGlyphsWithCoverageAsWhite) {
  eng::register_icon("art_test_square", [](eng::VectorCanvas& c) {
    c.rect({0, 0}, {100, 100}, glm::vec4(0.2f, 0.4f, 0.6f, 1));
  });
  eng::InterfaceArtJob job({});
  InterfaceArt a = job.take();
  eng::unregister_icon("art_test_square");
  ASSERT_TRUE(a.problem.empty()) << a.problem;
  ASSERT_TRUE(a.fonts.loaded());
  const glm::ivec2 ss = a.sprites.size(), gs = a.fonts.atlas_size();
  EXPECT_EQ(a.glyphs_at, glm::ivec2(0, ss.y));
  EXPECT_EQ(a.size, glm::ivec2(std::max(ss.x, gs.x), ss.y + a.fonts.atlas_used_height()));
  ASSERT_EQ(a.pixels.size(), static_cast<size_t>(a.size.x) * a.size.y * 4);

  // The icon's pixels as the atlas painted them.
  const eng::SpriteRect& r = a.sprites.rect(a.sprites.sprite_id("art_test_square"));
  const glm::ivec2 mid = r.pos + r.size / 2;
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(art_byte(a, mid.x, mid.y, k),
              a.sprites.pixels()[(static_cast<size_t>(mid.y) * ss.x + mid.x) * 4 + k]);
  // Each glyph texel's coverage in all four channels, at its place below the icons.
  size_t inked = 0;
  for (int y = 0; y < a.fonts.atlas_used_height(); y += 3)
    for (int x = 0; x < gs.x; x += 3) {
      const uint8_t cov = a.fonts.atlas_pixels()[static_cast<size_t>(y) * gs.x + x];
      inked += cov > 0;
      for (int k = 0; k < 4; ++k) ASSERT_EQ(art_byte(a, x, ss.y + y, k), cov) << x << "," << y;
    }
  EXPECT_GT(inked, 1000u);
  // Taken once only.
  EXPECT_FALSE(job.take().problem.empty());
}

TEST(InterfaceArt, AFontThatDoesNotLoadGivesItsReasonAndNoPixels) {
  eng::FontLibrary::Options o;
  o.bold_path = "/nonexistent/bold.ttf";
  InterfaceArt a = eng::InterfaceArtJob(o).take();
  EXPECT_NE(a.problem.find("/nonexistent/bold.ttf"), std::string::npos) << a.problem;
  EXPECT_TRUE(a.pixels.empty());
  EXPECT_FALSE(a.fonts.loaded());
}

TEST(InterfaceArt, AMovedFontLibraryIsLeftEmptyNotBroken) {
  eng::FontLibrary f;
  ASSERT_TRUE(f.load({}));
  eng::FontLibrary g(std::move(f));
  EXPECT_TRUE(g.loaded());
  EXPECT_FALSE(f.loaded());  // NOLINT: what a moved-from library does is the point
  eng::TextLayout out;
  f.layout("abc", {}, {100, 20}, out);
  EXPECT_TRUE(out.quads.empty());
  EXPECT_GT(g.measure("abc", {}).size.x, 0);
}

}  // namespace
