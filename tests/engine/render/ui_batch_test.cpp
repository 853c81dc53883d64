// The interface batch on the CPU: text caching, draw order, fills, nine-slice, clipping.
#include "engine/render/ui_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct UiFixture : ::testing::Test {
  static const eng::FontLibrary& fonts() {
    static eng::FontLibrary f;
    if (!f.loaded()) f.load({});
    return f;
  }
  static const eng::SpriteAtlas& atlas() {
    static eng::SpriteAtlas a = [] {
      // A picture of the test's own: the engine paints none but its plain shapes.
      eng::register_icon("test_ring", [](eng::VectorCanvas& c) {
        c.circle({50, 50}, 40, glm::vec4(1, 0.8f, 0, 1));
        c.circle({50, 50}, 20, glm::vec4(0.5f, 0.3f, 0, 1));
      });
      eng::SpriteAtlas x;
      x.build();
      return x;
    }();
    return a;
  }
  eng::TextCache texts{fonts()};
  eng::UiBatch batch{atlas(), texts};

  // Bounds (x0, y0, x1, y1) of quad q.
  glm::vec4 bounds(size_t q) const {
    const auto& v = batch.vertices();
    return {v[q * 4].pos.x, v[q * 4].pos.y, v[q * 4 + 2].pos.x, v[q * 4 + 2].pos.y};
  }
  // The quad with these bounds, or -1.
  int find_quad(glm::vec4 b) const {
    for (size_t q = 0; q < batch.quad_count(); ++q)
      if (bounds(q) == b) return static_cast<int>(q);
    return -1;
  }
  bool has_quad(glm::vec4 b) const { return find_quad(b) >= 0; }
  bool plain(size_t q) const { return batch.vertices()[q * 4].uv == eng::kPlainUv; }
  // The run that draws quad q.
  size_t run_of(size_t q) const {
    const auto& runs = batch.runs();
    for (size_t i = 0; i < runs.size(); ++i)
      if (q >= runs[i].first_quad && q < runs[i].first_quad + runs[i].quad_count) return i;
    return runs.size();
  }
};

TEST_F(UiFixture, TextsRebuildOnlyWhenSomethingChanges) {
  eng::TextId id = texts.create();
  eng::TextStyle s;
  EXPECT_TRUE(texts.set(id, "Деньги", s, {100, 40}));
  EXPECT_FALSE(texts.set(id, "Деньги", s, {100, 40}));
  EXPECT_EQ(texts.rebuild_count(), 1u);
  EXPECT_TRUE(texts.set(id, "Деньги 5", s, {100, 40}));
  EXPECT_TRUE(texts.set(id, "Деньги 5", s, {120, 40}));
  s.size = 30;
  EXPECT_TRUE(texts.set(id, "Деньги 5", s, {120, 40}));
  EXPECT_EQ(texts.rebuild_count(), 4u);
}

TEST_F(UiFixture, DestroyedTextIdsGoStaleEvenWhenTheSlotIsReused) {
  eng::TextId a = texts.create();
  texts.set(a, "a", {}, {0, 0});
  texts.destroy(a);
  eng::TextId b = texts.create();
  EXPECT_EQ(a.index, b.index);
  EXPECT_FALSE(texts.valid(a));
  EXPECT_TRUE(texts.valid(b));
  EXPECT_FALSE(texts.set(a, "stale", {}, {0, 0}));
  EXPECT_EQ(texts.layout(a), nullptr);
  texts.destroy(a);  // twice: nothing happens to b
  EXPECT_TRUE(texts.valid(b));
  // Drawing a stale or never-set text draws nothing, and does not crash.
  batch.begin();
  batch.text(a, {0, 0}, {1, 1, 1, 1});
  batch.text(b, {0, 0}, {1, 1, 1, 1});
  batch.text(eng::TextId{}, {0, 0}, {1, 1, 1, 1});
  batch.finish();
  EXPECT_EQ(batch.quad_count(), 0u);
}

TEST_F(UiFixture, DrawOrderSortsStablyByOrder) {
  batch.begin();
  for (int i = 0; i < 6; ++i) {
    eng::UiRect r;
    r.pos = {static_cast<float>(i * 10), 0};
    r.size = {5, 5};
    r.order = (i % 2) ? -1 : 3;  // odd calls underneath, each group in call order
    batch.rect(r);
  }
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 6u);
  const float want[6] = {10, 30, 50, 0, 20, 40};
  for (size_t q = 0; q < 6; ++q) EXPECT_EQ(bounds(q).x, want[q]);
}

TEST_F(UiFixture, FillFractionsCutTheRectAndItsPicture) {
  const eng::SpriteRect& coin = atlas().rect(atlas().sprite_id("test_ring"));
  struct Case {
    eng::FillMode mode;
    float fill;
    glm::vec4 want;  // x0, y0, x1, y1
  } cases[] = {
      {eng::FillMode::from_left, 0.25f, {100, 50, 125, 100}},
      {eng::FillMode::from_right, 0.25f, {175, 50, 200, 100}},
      {eng::FillMode::from_bottom, 0.5f, {100, 75, 200, 100}},
      {eng::FillMode::from_top, 0.5f, {100, 50, 200, 75}},
      {eng::FillMode::from_left, 1.7f, {100, 50, 200, 100}},  // over 1 shows full
      {eng::FillMode::from_left, std::numeric_limits<float>::quiet_NaN(), {100, 50, 200, 100}},
      {eng::FillMode::none, 0.0f, {100, 50, 200, 100}}};
  for (const Case& c : cases) {
    batch.begin();
    eng::UiRect r;
    r.pos = {100, 50};
    r.size = {100, 50};
    r.sprite = atlas().sprite_id("test_ring");
    r.fill_mode = c.mode;
    r.fill = c.fill;
    batch.rect(r);
    batch.finish();
    ASSERT_EQ(batch.quad_count(), 1u);
    EXPECT_EQ(bounds(0), c.want);
    // The picture is cut, not squeezed: uv follows the kept part.
    float kept_u = (c.want.z - c.want.x) / 100.0f;
    const auto& v = batch.vertices();
    EXPECT_NEAR(v[2].uv.x - v[0].uv.x, (coin.uv1.x - coin.uv0.x) * kept_u, 1e-5f);
  }
  // Nothing kept draws nothing.
  batch.begin();
  eng::UiRect empty;
  empty.size = {100, 10};
  empty.fill_mode = eng::FillMode::from_left;
  empty.fill = 0;
  batch.rect(empty);
  batch.finish();
  EXPECT_EQ(batch.quad_count(), 0u);
}

TEST_F(UiFixture, NineSliceKeepsCornersAndClipsWithTheFill) {
  batch.begin();
  eng::UiRect r;
  r.pos = {0, 0};
  r.size = {300, 100};
  r.sprite = atlas().sprite_id("panel");
  r.slice = 20;
  batch.rect(r);
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 9u);
  EXPECT_TRUE(has_quad({0, 0, 20, 20}));       // top-left corner keeps its size
  EXPECT_TRUE(has_quad({280, 80, 300, 100}));  // bottom-right corner too
  // A slice larger than half the rect shrinks to fit.
  batch.begin();
  r.size = {30, 30};
  r.slice = 50;
  batch.rect(r);
  batch.finish();
  EXPECT_TRUE(has_quad({0, 0, 15, 15}));
  // Filled to 10% of 300: only the left column survives, cut at 30.
  batch.begin();
  r.size = {300, 100};
  r.slice = 20;
  r.fill_mode = eng::FillMode::from_left;
  r.fill = 0.1f;
  batch.rect(r);
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 6u);
  for (size_t q = 0; q < 6; ++q) EXPECT_LE(bounds(q).z, 30.0f);
}

TEST_F(UiFixture, AlphaColourAndClip) {
  batch.begin();
  eng::UiRect r;
  r.pos = {0, 0};
  r.size = {100, 100};
  r.colour = {1, 0.5f, 0, 0.8f};
  r.alpha = 0.5f;
  r.clip = {50, 50, 100, 100};
  batch.rect(r);
  eng::UiRect invisible = r;
  invisible.alpha = 0;
  batch.rect(invisible);
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 1u);
  EXPECT_EQ(bounds(0), glm::vec4(50, 50, 100, 100));
  const auto& v = batch.vertices()[0];
  EXPECT_EQ(v.colour[3], 102);  // 0.8 * 0.5
  EXPECT_EQ(v.colour[0], 102);  // premultiplied
  EXPECT_EQ(v.colour[1], 51);
  EXPECT_EQ(v.kind, 2);            // no sprite: plain colour...
  EXPECT_EQ(v.uv, eng::kPlainUv);  // ...and big enough to skip the texture
}

TEST_F(UiFixture, TextQuadsFollowThePositionAndUseTheGlyphAtlas) {
  eng::TextId id = texts.create();
  texts.set(id, "Ок", {}, {0, 0});
  batch.begin();
  batch.text(id, {100.4f, 200.6f}, {1, 1, 1, 1}, 0);
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 2u);
  for (const auto& v : batch.vertices()) {
    EXPECT_EQ(v.kind, 1);
    EXPECT_GE(v.pos.x, 100.0f);
    EXPECT_GE(v.pos.y, 200.0f);
  }
  // Snapped to whole pixels: the glyph's offset within its layout is kept exactly.
  const auto* l = texts.layout(id);
  EXPECT_FLOAT_EQ(batch.vertices()[0].pos.x, 100 + l->quads[0].p0.x);
}

TEST_F(UiFixture, SteadyFramesReuseTheirBuffers) {
  eng::TextId id = texts.create();
  texts.set(id, "Revenue 12/sec", {}, {0, 0});
  auto frame = [&] {
    batch.begin();
    for (int i = 0; i < 200; ++i) {
      eng::UiRect r;
      r.pos = {static_cast<float>(i), 0};
      r.size = {10, 10};
      r.order = i % 7;
      batch.rect(r);
    }
    batch.text(id, {0, 0}, {1, 1, 1, 1}, 3);
    batch.finish();
  };
  frame();
  const eng::UiVertex* data = batch.vertices().data();
  size_t cap = batch.vertices().capacity();
  for (int k = 0; k < 5; ++k) frame();
  EXPECT_EQ(batch.vertices().data(), data);
  EXPECT_EQ(batch.vertices().capacity(), cap);
  EXPECT_EQ(batch.command_count(), 201u);
}

TEST_F(UiFixture, TurnedRectsAndTextsTurnAboutTheirCentres) {
  eng::UiRect r;
  r.pos = {100, 200};
  r.size = {100, 20};
  r.angle = 1.5707963f;  // a quarter, anticlockwise on screen
  batch.begin();
  batch.rect(r);
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 1u);
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const eng::UiVertex& v : batch.vertices()) {
    lo = glm::min(lo, v.pos);
    hi = glm::max(hi, v.pos);
  }
  // The bar stands upright about its middle (150, 210).
  EXPECT_NEAR(lo.x, 140, 1e-3);
  EXPECT_NEAR(hi.x, 160, 1e-3);
  EXPECT_NEAR(lo.y, 160, 1e-3);
  EXPECT_NEAR(hi.y, 260, 1e-3);
  // Anticlockwise: the bar's left end goes down the screen (y grows downwards).
  const eng::UiVertex& first = batch.vertices()[0];  // the top-left corner before the turn
  EXPECT_NEAR(first.pos.x, 140, 1e-3);
  EXPECT_NEAR(first.pos.y, 260, 1e-3);

  eng::TextId id = texts.create();
  eng::TextStyle st;
  st.size = 20;
  texts.set(id, "turn", st, {200, 40});
  batch.begin();
  batch.text(id, {0, 0}, {1, 1, 1, 1}, 0, 1.0f, {0, 0, 0, 0}, 3.14159265f, {100, 20});
  batch.finish();
  ASSERT_GT(batch.quad_count(), 0u);
  // Half a turn about the box's middle: every glyph lands mirrored through it.
  eng::UiBatch plain(atlas(), texts);
  plain.begin();
  plain.text(id, {0, 0}, {1, 1, 1, 1});
  plain.finish();
  ASSERT_EQ(plain.quad_count(), batch.quad_count());
  for (size_t i = 0; i < batch.vertices().size(); ++i) {
    glm::vec2 p = plain.vertices()[i].pos, t = batch.vertices()[i].pos;
    EXPECT_NEAR(t.x, 200 - p.x, 1e-2);
    EXPECT_NEAR(t.y, 40 - p.y, 1e-2);
  }
}

}  // namespace

namespace {

TEST_F(UiFixture, RunsGroupQuadsByKindButKeepTheOrderWhereTheyOverlap) {
  auto plain_rect = [&](glm::vec2 pos, glm::vec2 size, int order) {
    eng::UiRect r;
    r.pos = pos;
    r.size = size;
    r.order = order;
    batch.rect(r);
  };
  auto icon = [&](glm::vec2 pos, int order) {
    eng::UiRect r;
    r.pos = pos;
    r.size = {64, 64};
    r.sprite = atlas().sprite_id("test_ring");
    r.order = order;
    batch.rect(r);
  };
  batch.begin();
  plain_rect({0, 0}, {400, 200}, 0);      // a: a big plain panel
  icon({10, 10}, 1);                      // b: over a
  plain_rect({20, 20}, {200, 100}, 2);    // c: over b
  icon({800, 0}, 3);                      // d: over nothing
  plain_rect({800, 300}, {300, 200}, 4);  // e: over nothing
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 5u);
  const int a = find_quad({0, 0, 400, 200}), b = find_quad({10, 10, 74, 74}),
            c = find_quad({20, 20, 220, 120}), d = find_quad({800, 0, 864, 64}),
            e = find_quad({800, 300, 1100, 500});
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0 && d >= 0 && e >= 0);
  EXPECT_TRUE(plain(a) && plain(c) && plain(e));
  EXPECT_FALSE(plain(b) || plain(d));
  // Overlapping quads stay in order; the others join the first run of their kind.
  EXPECT_LT(run_of(a), run_of(b));
  EXPECT_LT(run_of(b), run_of(c));
  EXPECT_EQ(run_of(e), run_of(a));
  EXPECT_LT(run_of(d), run_of(b));
  ASSERT_EQ(batch.runs().size(), 4u);
  for (size_t i = 0; i < batch.runs().size(); ++i) {
    const auto& run = batch.runs()[i];
    if (i) {
      EXPECT_NE(run.plain, batch.runs()[i - 1].plain) << "neighbouring runs of one kind";
    }
    for (size_t q = run.first_quad; q < run.first_quad + run.quad_count; ++q)
      EXPECT_EQ(plain(q), run.plain) << q;
  }
  // A small plain quad rides with the textured ones, on the white texel.
  batch.begin();
  icon({0, 0}, 0);
  plain_rect({100, 0}, {20, 20}, 1);
  icon({200, 0}, 2);
  batch.finish();
  ASSERT_EQ(batch.runs().size(), 1u);
  EXPECT_FALSE(batch.runs()[0].plain);
  EXPECT_EQ(batch.vertices()[find_quad({100, 0, 120, 20}) * 4].uv, atlas().white_uv());
}

TEST_F(UiFixture, PanelsAndShadowsDrawTheirSolidPartsUntextured) {
  batch.begin();
  eng::UiRect panel;
  panel.pos = {100, 100};
  panel.size = {300, 200};
  panel.colour = {0.2f, 0.4f, 0.6f, 1};
  panel.sprite = atlas().sprite_id("panel");
  panel.slice = 20;
  batch.rect(panel);
  batch.finish();
  ASSERT_EQ(batch.quad_count(), 9u);
  const int middle = find_quad({120, 120, 380, 280});
  ASSERT_GE(middle, 0);
  EXPECT_TRUE(plain(middle));
  const uint8_t* c = batch.vertices()[middle * 4].colour;
  EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3]}), (std::vector<int>{51, 102, 153, 255}));
  const int corner = find_quad({100, 100, 120, 120});
  ASSERT_GE(corner, 0);
  EXPECT_FALSE(plain(corner));  // rounded: from the texture
  EXPECT_NE(batch.vertices()[corner * 4].uv, atlas().white_uv());

  // A shadow: its edges fade out towards the outside; hollow leaves its middle out.
  batch.begin();
  eng::UiRect shadow;
  shadow.pos = {100, 100};
  shadow.size = {600, 400};
  shadow.colour = {0, 0, 0, 0.5f};
  shadow.sprite = atlas().sprite_id("shadow");
  shadow.slice = 60;
  shadow.hollow = true;
  batch.rect(shadow);
  batch.finish();
  std::vector<std::pair<float, int>> top;  // (y, alpha) along the top edge's middle
  for (size_t q = 0; q < batch.quad_count(); ++q) {
    glm::vec4 b = bounds(q);
    EXPECT_FALSE(b.x <= 400 && b.z >= 400 && b.y <= 300 && b.w >= 300) << "the middle is drawn";
    if (b.x <= 400 && b.z >= 400 && b.w <= 160)
      for (int k : {0, 3})
        top.emplace_back(batch.vertices()[q * 4 + k].pos.y, batch.vertices()[q * 4 + k].colour[3]);
  }
  ASSERT_GE(top.size(), 4u);
  std::sort(top.begin(), top.end());
  EXPECT_LE(top.front().second, 20);  // the faint outermost layer
  EXPECT_GE(top.back().second, 80);
  for (size_t i = 1; i < top.size(); ++i) EXPECT_GE(top[i].second, top[i - 1].second) << i;
}

}  // namespace
