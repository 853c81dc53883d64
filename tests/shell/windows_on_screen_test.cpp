// Every window of the town, and the road's result popups, at every phone shape: once open, its
// close button is wholly on screen and takes the press, and that press closes it.
#include <string>
#include <vector>

#include "core/cargo_controller.h"
#include "engine/platform/device.h"
#include "engine/ui/ui_system.h"
#include "support/town_windows.h"

namespace {

using test::TownWindow;

// As found at 4:3: the house shop's close button stood off the screen; it goes first.
std::vector<TownWindow> windows_house_shop_first() {
  std::vector<TownWindow> v;
  for (const TownWindow& w : test::town_windows())
    if (std::string(w.name) == "house shop")
      v.insert(v.begin(), w);
    else
      v.push_back(w);
  return v;
}

struct Shape {
  const char* name;
  int w, h;
};

const Shape kShapes[] = {{"four_three", 1024, 768},
                         {"four_three_tall", 1280, 960},
                         {"sixteen_nine", 1280, 720},
                         {"phone_19_5_9", 2340, 1080}};

class WindowsOnScreen : public test::GameHarness,
                        public ::testing::WithParamInterface<std::tuple<Shape, TownWindow>> {
 protected:
  void TearDown() override {
    eng::set_screen_size(1280, 720);
    test::GameHarness::TearDown();
  }
};

TEST_P(WindowsOnScreen, TheCloseButtonIsOnScreenAndCloses) {
  const auto& [shape, w] = GetParam();
  seed(test::seed_window_town);
  start();
  app().ui().set_screen_size(shape.w, shape.h);
  eng::set_screen_size(shape.w, shape.h);
  seconds(0.5f);
  test::open_town_window(*this, w);
  seconds(0.8f);
  ASSERT_TRUE(shown(w.container));
  eng::Object& close = must_find(w.close);
  EXPECT_EQ(app().ui().why_not_clickable(world(), close), "");
  const eng::UiItem* it = app().ui().item_of(close.id());
  ASSERT_NE(it, nullptr);
  EXPECT_GE(it->rect.x, 0);
  EXPECT_GE(it->rect.y, 0);
  EXPECT_LE(it->rect.x + it->rect.w, static_cast<float>(shape.w));
  EXPECT_LE(it->rect.y + it->rect.h, static_cast<float>(shape.h));
  run("click \"" + w.close + "\"");
  seconds(1.2f);
  EXPECT_FALSE(shown(w.container));
}

INSTANTIATE_TEST_SUITE_P(EveryShape, WindowsOnScreen,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::ValuesIn(windows_house_shop_first())),
                         [](const auto& info) {
                           std::string name = std::get<1>(info.param).name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return std::string(std::get<0>(info.param).name) + "_" + name;
                         });

// The road's result popups at the same shapes: the way on (the win's OK, the lose
// popup's way to town) wholly on screen, taking the press, and taking the player to town.
struct RoadPopup {
  const char* name;
  std::string open;    // a driver line
  std::string button;  // the way on
};

const RoadPopup kRoadPopups[] = {
    {"win", "call \"Track PopUp Controller\" TrackPopUpController PopUpWin",
     "PopUp_Win/panel/but_ok"},
    {"lose", "call \"Track PopUp Controller\" TrackPopUpController PopUpLose",
     "PopUp_Lose/panel/but_close"},
};

class RoadPopupsOnScreen : public test::GameHarness,
                           public ::testing::WithParamInterface<std::tuple<Shape, RoadPopup>> {
 protected:
  void TearDown() override {
    eng::set_screen_size(1280, 720);
    test::GameHarness::TearDown();
  }
};

TEST_P(RoadPopupsOnScreen, TheWayOnIsOnScreenAndLeadsToTown) {
  const auto& [shape, popup] = GetParam();
  seed(test::seed_window_town);
  start_road("Road_1", "brick", 5, 0);
  app().ui().set_screen_size(shape.w, shape.h);
  eng::set_screen_size(shape.w, shape.h);
  hv::CargoController::curr_res_count = 3;  // two lost: the win offers its bonus too
  seconds(0.5f);
  run(popup.open);
  seconds(0.8f);
  eng::Object& button = must_find(popup.button);
  EXPECT_EQ(app().ui().why_not_clickable(world(), button), "");
  const eng::UiItem* it = app().ui().item_of(button.id());
  ASSERT_NE(it, nullptr);
  EXPECT_GE(it->rect.x, 0);
  EXPECT_GE(it->rect.y, 0);
  EXPECT_LE(it->rect.x + it->rect.w, static_cast<float>(shape.w));
  EXPECT_LE(it->rect.y + it->rect.h, static_cast<float>(shape.h));
  run("click " + popup.button);
  EXPECT_TRUE(run_until(5.0f, [&] { return scene() == "Map"; })) << "still on " << scene();
}

INSTANTIATE_TEST_SUITE_P(EveryShape, RoadPopupsOnScreen,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::ValuesIn(kRoadPopups)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
