// The town's floating UI at every phone shape: the land tags, at the widest zoom and at
// each edge of the town, stay on screen below the top bar and apart from one another;
// a plot's button stands over its plot.
#include "land/land_tags.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/scene_views.h"
#include "engine/ui/ui_system.h"
#include "support/game_harness.h"
#include "town/camera_pan.h"

namespace {

struct Shape {
  const char* name;
  int w, h;
};

const Shape kShapes[] = {{"four_three", 1024, 768},
                         {"sixteen_nine", 1280, 720},
                         {"phone_19_5_9", 2340, 1080},
                         {"wide_2400", 2400, 1080}};

class TownAtShape : public test::GameHarness, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    test::GameHarness::SetUp();
    seed([](eng::PrefStore& p) {
      p.set_int("tutorial_stage", 999);
      p.set_int("tutorial_complite", 1);
    });
    start({.frames = 5});
    app().ui().set_screen_size(GetParam().w, GetParam().h);
    eng::set_screen_size(GetParam().w, GetParam().h);
    run("frames 2");
  }
  void TearDown() override {
    eng::set_screen_size(1280, 720);
    test::GameHarness::TearDown();
  }
  glm::vec2 screen() const { return {static_cast<float>(GetParam().w), GetParam().h}; }
  eng::ScreenRect rect_of(eng::Object& o) {
    const eng::UiItem* it = app().ui().item_of(o.id());
    EXPECT_NE(it, nullptr) << o.path();
    return it ? it->rect : eng::ScreenRect{};
  }
  // Where a world point is on the window (pixels from the top-left).
  glm::vec2 on_screen(glm::vec3 p) {
    const eng::Camera c = must_find<eng::CameraView>("Main Camera").camera();
    return glm::vec2(eng::world_to_screen(c, p, screen()));
  }
};

// Both rects, as one.
eng::ScreenRect joined(const eng::ScreenRect& a, const eng::ScreenRect& b) {
  const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}
bool meet(const eng::ScreenRect& a, const eng::ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// As found: zoomed out, the tags overlapped each other and the top bar and were cut at the
// screen's edges.
TEST_P(TownAtShape, LandTagsStayOnScreenBelowTheBarAndApart) {
  hv::CameraPan& pan = must_find<hv::CameraPan>("Main Camera");
  must_find<eng::CameraView>("Main Camera").orthographic_size = pan.zoonOutMax;
  const hv::LandTags& tags = must_find_first<hv::LandTags>();
  ASSERT_EQ(tags.tags.size(), 12u);
  struct Spot {
    const char* name;
    glm::vec3 shift;  // where a long drag would take the camera (the town holds it back)
  };
  const Spot spots[] = {{"middle", {0, 0, 0}},
                        {"left", {-400, 0, 0}},
                        {"right", {400, 0, 0}},
                        {"far", {0, 200, 200}},
                        {"near", {0, -200, -200}}};
  const glm::vec3 home = must_find("Main Camera").world_position();
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.name);
    must_find("Main Camera").set_world_position(home + s.shift);
    run("frames 3");
    app().ui().layout(world());
    const eng::ScreenRect top = rect_of(must_find("UI_end_to_end/bar"));
    const float bar = top.y + top.h;
    std::vector<std::pair<std::string, eng::ScreenRect>> seen;
    for (size_t i = 0; i < tags.tags.size(); ++i) {
      eng::Object* anchor = tags.tags[i].get();
      ASSERT_NE(anchor, nullptr);
      for (const char* b : {"but_buy", "but_skip"}) {
        const std::string path = anchor->path() + "/" + b;
        if (!shown(path)) continue;
        eng::Object& but = must_find(path);
        const eng::ScreenRect r = joined(rect_of(but), rect_of(*but.child(0)));
        const glm::vec2 point =
            on_screen(anchor->parent()->parent()->world_position() + tags.offsets[i]);
        const bool point_shown =
            point.x >= 0 && point.x <= screen().x && point.y >= 0 && point.y <= screen().y;
        if (point_shown) {
          EXPECT_GE(r.x, 0) << path;
          EXPECT_LE(r.x + r.w, screen().x) << path;
          EXPECT_GE(r.y, bar) << path << " reaches into the top bar";
          EXPECT_LE(r.y + r.h, screen().y) << path;
          // Still by its own land: within a tag's size of the point (and the bar's, for a
          // point under the bar).
          EXPECT_LE(std::abs(r.centre().x - point.x), r.w) << path;
          EXPECT_LE(std::abs(r.centre().y - point.y), r.h + bar) << path;
        }
        if (meet(r, {0, 0, screen().x, screen().y})) seen.push_back({path, r});
      }
    }
    EXPECT_GE(seen.size(), 4u) << "the widest view shows most of the land";
    for (size_t i = 0; i < seen.size(); ++i)
      for (size_t j = i + 1; j < seen.size(); ++j)
        EXPECT_FALSE(meet(seen[i].second, seen[j].second))
            << seen[i].first << " and " << seen[j].first;
  }
}

// As found: in the first view of the town, two tags whose land lies just beyond the sides
// stood as green slivers a few pixels wide at the screen's edges. A tag sliding out with
// its land fades with it.
TEST_P(TownAtShape, ATagSlidingOutAtASideFadesInsteadOfStandingAsASliver) {
  const hv::LandTags& tags = must_find_first<hv::LandTags>();
  const glm::vec3 home = must_find("Main Camera").world_position();
  int faded = 0;
  for (float shift : {0.0f, -60.0f, 60.0f, -150.0f, 150.0f}) {
    SCOPED_TRACE(shift);
    must_find("Main Camera").set_world_position(home + glm::vec3(shift, 0, 0));
    run("frames 3");
    app().ui().layout(world());
    for (size_t i = 0; i < tags.tags.size(); ++i) {
      eng::Object* anchor = tags.tags[i].get();
      ASSERT_NE(anchor, nullptr);
      const auto* fade = anchor->get<eng::CanvasGroup>();
      if (!fade || !shown(anchor->path() + "/but_buy")) continue;
      const eng::ScreenRect r = rect_of(must_find(anchor->path() + "/but_buy"));
      const float on =
          std::clamp((std::min(r.x + r.w, screen().x) - std::max(r.x, 0.0f)) / r.w, 0.0f, 1.0f);
      if (on <= 0 || on >= 1) continue;  // wholly on or off screen
      ++faded;
      EXPECT_LE(fade->alpha, on + 0.05f) << anchor->path() << ": " << on * 100 << " % on screen";
    }
  }
  EXPECT_GT(faded, 0) << "some view has a tag at a side";
}

// The corner buttons under the bar, whose rects the tags keep clear of.
const char* const kCornerButtons[] = {"PopUp_Settings/but_settings", "Shop PopUp/but_open",
                                      "UI_end_to_end/but_res_shop"};

// As found: at the far left and right, just under the bar, the Shop and Materials buttons
// covered a tag; a tag whose land was just above the screen slid up behind the
// translucent bar. Swept over the town at both ends of the zoom: no tag that can be seen
// reaches into the bar or meets a corner button.
TEST_P(TownAtShape, LandTagsKeepOutOfTheBarAndClearOfTheCornerButtons) {
  hv::CameraPan& pan = must_find<hv::CameraPan>("Main Camera");
  const hv::LandTags& tags = must_find_first<hv::LandTags>();
  eng::Object& camera = must_find("Main Camera");
  const glm::vec3 home = camera.world_position();
  int near_buttons = 0, above_screen = 0;
  for (float zoom : {pan.zoonOutMax, pan.zoomOutMin})
    for (float dz = -200; dz <= 200; dz += 25)
      for (float dx = -400; dx <= 400; dx += 50) {
        camera.set_world_position(home + glm::vec3(dx, dz, dz));
        must_find<eng::CameraView>("Main Camera").orthographic_size = zoom;
        run("frames 2");
        app().ui().layout(world());
        const eng::ScreenRect top = rect_of(must_find("UI_end_to_end/bar"));
        const float bar = top.y + top.h;
        std::vector<eng::ScreenRect> corners;
        for (const char* c : kCornerButtons) corners.push_back(rect_of(must_find(c)));
        for (size_t i = 0; i < tags.tags.size(); ++i) {
          eng::Object* anchor = tags.tags[i].get();
          ASSERT_NE(anchor, nullptr);
          const glm::vec2 point =
              on_screen(anchor->parent()->parent()->world_position() + tags.offsets[i]);
          for (const char* b : {"but_buy", "but_skip"}) {
            const std::string path = anchor->path() + "/" + b;
            if (!shown(path)) continue;
            eng::Object& but = must_find(path);
            const eng::UiItem* item = app().ui().item_of(but.id());
            ASSERT_NE(item, nullptr) << path;
            const eng::ScreenRect r = joined(item->rect, rect_of(*but.child(0)));
            if (item->alpha <= 0.01f || !meet(r, {0, 0, screen().x, screen().y})) continue;
            if (point.y < 0) ++above_screen;
            const std::string where = path + " at " + std::to_string(dx) + ", " +
                                      std::to_string(dz) + ", zoom " + std::to_string(zoom);
            EXPECT_GE(r.y, bar) << where << " reaches into the top bar";
            for (size_t c = 0; c < corners.size(); ++c) {
              if (r.y < corners[c].y + corners[c].h + r.h) ++near_buttons;
              EXPECT_FALSE(meet(r, corners[c])) << where << " meets " << kCornerButtons[c];
            }
            if (HasFailure()) return;
          }
        }
      }
  // The sweep took tags up to the bar beside the buttons and lands above the screen.
  EXPECT_GT(near_buttons, 0);
  EXPECT_GT(above_screen, 0);
}

// As found: off the 16:9 reference the plots' buttons stood off their plots (scaled by the
// mean of the two screen ratios, not by the layout's).
TEST_P(TownAtShape, APlotsButtonStandsOverItsPlot) {
  run("frames 2");
  app().ui().layout(world());
  for (int id : {0, 3, 4}) {
    SCOPED_TRACE(id);
    eng::Object& but =
        must_find("Place_" + std::to_string(id) + "/site_canvas/anchor/but_pop_up_buy_plant");
    ASSERT_TRUE(shown(but.path()));
    const glm::vec2 point =
        on_screen(must_find("Place_" + std::to_string(id)).world_position() + glm::vec3(0, 14, 0));
    EXPECT_NEAR(rect_of(but).centre().x, point.x, 1.0f);
    EXPECT_NEAR(rect_of(but).centre().y, point.y, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TownAtShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
