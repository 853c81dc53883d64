// Text layout on the CPU: glyph coverage, measuring, wrapping and alignment.
#include "engine/render/font.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const eng::FontLibrary& fonts() {
  static eng::FontLibrary f;
  if (!f.loaded()) {
    std::string why;
    EXPECT_TRUE(f.load({}, &why)) << why;
  }
  return f;
}

eng::TextStyle style(float size, eng::HAlign h = eng::HAlign::left,
                     eng::VAlign v = eng::VAlign::top) {
  eng::TextStyle s;
  s.size = size;
  s.h_align = h;
  s.v_align = v;
  return s;
}

TEST(Utf8, DecodesRussianAndReplacesMalformedBytes) {
  std::vector<char32_t> out;
  eng::decode_utf8("Ёж a", out);
  EXPECT_EQ(out, (std::vector<char32_t>{0x401, 0x436, U' ', U'a'}));
  out.clear();
  eng::decode_utf8(std::string("\xD0") + "x\xC0\xAF" + "\xE2\x82", out);  // cut, overlong, cut
  EXPECT_EQ(out, (std::vector<char32_t>{0xFFFD, U'x', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST(Fonts, EveryAsciiAndCyrillicLetterHasAGlyphInBothFaces) {
  const auto& f = fonts();
  for (auto face : {eng::FontFace::regular, eng::FontFace::bold}) {
    for (char32_t cp = 33; cp <= 126; ++cp) EXPECT_TRUE(f.has_glyph(face, cp)) << int(cp);
    for (char32_t cp = 0x410; cp <= 0x44F; ++cp) EXPECT_TRUE(f.has_glyph(face, cp)) << int(cp);
    EXPECT_TRUE(f.has_glyph(face, 0x401));  // Ё
    EXPECT_TRUE(f.has_glyph(face, 0x451));  // ё
    EXPECT_TRUE(f.has_glyph(face, 0xAB));   // «
  }
  EXPECT_FALSE(f.has_glyph(eng::FontFace::regular, 0x4E2D));  // a Chinese letter is not packed
}

TEST(Fonts, RussianTextLaysOutRealGlyphsNotFallbacks) {
  eng::TextLayout l;
  fonts().layout("Шлакоблок и Черепица", style(24), {0, 0}, l);
  EXPECT_EQ(l.missing, 0);
  EXPECT_EQ(l.quads.size(), 18u);  // the two spaces draw nothing
  fonts().layout("中文", style(24), {0, 0}, l);
  EXPECT_EQ(l.missing, 2);
  EXPECT_EQ(l.quads.size(), 2u);  // shown as '?'
  for (const auto& q : l.quads) {
    EXPECT_GT(q.p1.x, q.p0.x);
    EXPECT_GT(q.uv1.x, q.uv0.x);
  }
}

TEST(Fonts, MeasureScalesWithSizeAndGrowsWithText) {
  const auto& f = fonts();
  auto small = f.measure("Money 100", style(20));
  auto big = f.measure("Money 100", style(40));
  EXPECT_EQ(small.lines, 1);
  EXPECT_NEAR(big.size.x, small.size.x * 2, 1.0f);
  EXPECT_NEAR(big.size.y, small.size.y * 2, 0.5f);
  EXPECT_NEAR(small.size.y, f.line_height(eng::FontFace::regular, 20), 0.01f);
  EXPECT_GT(f.measure("Money 1000", style(20)).size.x, small.size.x);
  EXPECT_GT(f.measure("Money 100",
                      [] {
                        auto s = style(20);
                        s.face = eng::FontFace::bold;
                        return s;
                      }())
                .size.x,
            small.size.x);
  EXPECT_EQ(f.measure("", style(20)).lines, 0);
  EXPECT_EQ(f.measure("", style(20)).size, glm::vec2(0, 0));
  // Trailing spaces do not widen a line.
  EXPECT_FLOAT_EQ(f.measure("abc   ", style(20)).size.x, f.measure("abc", style(20)).size.x);
  // Bad sizes measure as nothing rather than as garbage.
  EXPECT_EQ(f.measure("abc", style(-5)).size.x, 0.0f);
}

TEST(Fonts, WrapsAtSpacesWithinTheWidth) {
  const auto& f = fonts();
  const std::string text = "Привезите двенадцать ящиков кирпича к дому номер три";
  const float width = 200;
  eng::TextLayout l;
  f.layout(text, style(20), {width, 0}, l);
  EXPECT_GT(l.lines, 2);
  EXPECT_LE(l.size.x, width + 0.01f);
  for (const auto& line : l.scratch_lines) {
    EXPECT_LE(line.width, width + 0.01f);
    EXPECT_NE(l.scratch_text[line.begin], U' ');  // no line starts with the space it broke at
  }
  // The metrics agree with the layout.
  auto m = f.measure(text, style(20), width);
  EXPECT_EQ(m.lines, l.lines);
  EXPECT_EQ(m.size, l.size);
  // No wrap without a width, or with wrapping off.
  EXPECT_EQ(f.measure(text, style(20)).lines, 1);
  auto nowrap = style(20);
  nowrap.wrap = false;
  f.layout(text, nowrap, {width, 0}, l);
  EXPECT_EQ(l.lines, 1);
}

TEST(Fonts, BreaksExplicitLinesAndOverlongWords) {
  const auto& f = fonts();
  EXPECT_EQ(f.measure("one\ntwo\n\nfour", style(20)).lines, 4);
  // A word wider than the box is split between letters rather than overflowing.
  auto m = f.measure("Аааааааааааааааааааааааааааааааааа", style(20), 100);
  EXPECT_GE(m.lines, 3);
  EXPECT_LE(m.size.x, 100.01f);
  // A box narrower than one letter still ends (one letter per line).
  auto tiny = f.measure("abc", style(20), 1);
  EXPECT_EQ(tiny.lines, 3);
}

TEST(Fonts, AlignsInsideTheBox) {
  const auto& f = fonts();
  const glm::vec2 box(400, 100);
  struct Case {
    eng::HAlign h;
    eng::VAlign v;
    float want_x_frac, want_y_frac;  // where the block's free space goes
  } cases[] = {{eng::HAlign::left, eng::VAlign::top, 0, 0},
               {eng::HAlign::centre, eng::VAlign::middle, 0.5f, 0.5f},
               {eng::HAlign::right, eng::VAlign::bottom, 1, 1}};
  for (const Case& c : cases) {
    eng::TextLayout l;
    f.layout("Гараж", style(24, c.h, c.v), box, l);
    EXPECT_NEAR(l.origin.x, (box.x - l.size.x) * c.want_x_frac, 0.01f);
    EXPECT_NEAR(l.origin.y, (box.y - l.size.y) * c.want_y_frac, 0.01f);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const auto& q : l.quads) {
      min_x = std::min(min_x, q.p0.x);
      max_x = std::max(max_x, q.p1.x);
      min_y = std::min(min_y, q.p0.y);
      max_y = std::max(max_y, q.p1.y);
    }
    // The ink sits within the box, near the block's place.
    EXPECT_GE(min_x, l.origin.x - 3);
    EXPECT_LE(max_x, l.origin.x + l.size.x + 3);
    EXPECT_GE(min_y, l.origin.y - 1);
    EXPECT_LE(max_y, l.origin.y + l.size.y + 1);
  }
  // A zero-width box centres around the anchor point.
  eng::TextLayout l;
  f.layout("Гараж", style(24, eng::HAlign::centre), {0, 0}, l);
  EXPECT_NEAR(l.origin.x, -l.size.x / 2, 0.01f);
}

TEST(Fonts, MetricsOnlyLoadMeasuresTheSameWithoutAnAtlas) {
  eng::FontLibrary light;
  eng::FontLibrary::Options o;
  o.build_atlas = false;
  ASSERT_TRUE(light.load(o));
  EXPECT_EQ(light.atlas_size(), glm::ivec2(0, 0));
  const std::string text = "Доход 12.5/sec за дом";
  EXPECT_EQ(light.measure(text, style(30), 150).size, fonts().measure(text, style(30), 150).size);
  eng::TextLayout l;
  light.layout(text, style(30), {150, 0}, l);
  EXPECT_TRUE(l.quads.empty());
  EXPECT_GT(l.lines, 1);
}

TEST(Fonts, MissingFontFileFailsWithAReason) {
  eng::FontLibrary f;
  eng::FontLibrary::Options o;
  o.regular_path = "/nonexistent/font.ttf";
  std::string why;
  EXPECT_FALSE(f.load(o, &why));
  EXPECT_NE(why.find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_FALSE(f.loaded());
  EXPECT_EQ(f.measure("abc", style(20)).size.x, 0.0f);  // unloaded: measures as empty, no crash
}

}  // namespace
