// The real garage at every phone shape: the truck's name and its stats panel stand clear of
// every button and of the top bar, and everything of the garage's UI is on screen.
#include <string>

#include "engine/platform/device.h"
#include "engine/ui/ui_system.h"
#include "support/game_harness.h"

namespace {

// Plays the garage at four screen sizes, from 1024 x 768 to 2400 x 1080, as one test repeated per
// shape. Each run starts the scene, then gives the new size to both the UI system and the device,
// and lays the UI out again before a rectangle is read. The stats panel and the name are then held
// against each shown button, and panels and buttons alike against the screen's edges.
struct Shape {
  const char* name;
  int w, h;
};

class GarageFit : public test::GameHarness, public ::testing::WithParamInterface<Shape> {
 protected:
  void TearDown() override {
    // The size is set through a free function and not on the game, so it is put back here for the
    // tests that follow.
    eng::set_screen_size(1280, 720);
    test::GameHarness::TearDown();
  }
  eng::ScreenRect rect_of(const std::string& path) {
    const eng::UiItem* it = app().ui().item_of(must_find(path).id());
    EXPECT_NE(it, nullptr) << path;
    // EXPECT_NE does not end the function, so null still gets here; the empty rectangle lets the
    // other pairs be checked.
    return it ? it->rect : eng::ScreenRect{};
  }
};

bool meet(const eng::ScreenRect& a, const eng::ScreenRect& b) {
  // Strict comparisons let edges touch: a button at x 0, 80 wide, does not meet a panel that
  // starts at x 80.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// As found at 2400 x 1080: the garage's buttons hid the truck's name.
TEST_P(GarageFit, TheNameAndStatsStandClearOfTheButtons) {
  const Shape& shape = GetParam();
  start({.scene = "Garage", .frames = 10});
  app().ui().set_screen_size(shape.w, shape.h);
  eng::set_screen_size(shape.w, shape.h);
  run("frames 3");
  app().ui().layout(world());
  const char* const panels[] = {"ui/stats", "ui/stats/t_car_name"};
  const char* const buttons[] = {
      "ui/but_buy_money",   "ui/but_buy_ruby",    "ui/but_activate",
      "ui/but_arrow_left",  "ui/but_arrow_right", "ui/but_mercedec",
      "UI_end_to_end/bar",  "ui/catalogue",       "PopUp_Settings/but_settings",
      "Shop PopUp/but_open"};
  const eng::ScreenRect screen{0, 0, static_cast<float>(shape.w), static_cast<float>(shape.h)};
  for (const char* p : panels) {
    const eng::ScreenRect r = rect_of(p);
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= screen.w && r.y + r.h <= screen.h) << p;
    for (const char* b : buttons) {
      // A hidden button covers nothing, so its rectangle does not count.
      if (!shown(b)) continue;
      EXPECT_FALSE(meet(r, rect_of(b))) << p << " meets " << b;
    }
  }
  for (const char* b : buttons) {
    if (!shown(b)) continue;
    const eng::ScreenRect r = rect_of(b);
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= screen.w && r.y + r.h <= screen.h) << b;
  }
}

// The last argument names each run; gtest takes only letters, digits and underscores there, and
// each name once.
INSTANTIATE_TEST_SUITE_P(Shapes, GarageFit,
                         ::testing::Values(Shape{"four_three", 1024, 768},
                                           Shape{"sixteen_nine", 1280, 720},
                                           Shape{"phone_19_5_9", 2340, 1080},
                                           Shape{"wide_2400", 2400, 1080}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
