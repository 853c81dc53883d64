// Every window of the town at every phone shape: once open, its close button is wholly on
// screen and takes the press, and that press closes it.
#include <string>

#include "core/pop_up_tween.h"
#include "engine/platform/device.h"
#include "engine/ui/ui_system.h"
#include "support/game_harness.h"
#include "support/saved_records.h"

namespace {

struct Window {
  const char* name;
  std::string open;       // a driver line (or "" for the offline window, opened as the intro does)
  std::string close;      // the close button
  std::string container;  // shown while open, hidden once closed
};

const Window kWindows[] = {
    // As found at 4:3: the house shop's close button stood off the screen.
    {"house_shop", "call Place_1 HouseController But_PopUp_BuyPlant",
     "pop_up_buy_houses/panel/but_close", "pop_up_buy_houses"},
    {"shop", "call \"Shop PopUp\" PopUpShop OpenShop", "Shop PopUp/gl_canvas/but_close",
     "Shop PopUp/gl_canvas"},
    {"settings", "call PopUp_Settings PopUpSettings PopUp_Open", "PopUp_Settings/panel/but_close",
     "PopUp_Settings/panel"},
    {"resource_shop", "call SceneController ResourceShopController Settings 0",
     "pop_up_res_shop/panel/but_close", "pop_up_res_shop"},
    {"house_window", "call Place_0 HouseController But_PopUp_Build_House",
     "pop_up_house_build/panel_build/canvas_build_house/but_close", "pop_up_house_build"},
    {"territory_popup", "call \"Территория 1\" TerritoryController But_PopUp_Open",
     "territory_pop_up/panel/but_ok", "territory_pop_up"},
    {"offline_window", "", "pop_up_offline_gross/panel/but_ok", "pop_up_offline_gross"},
};

struct Shape {
  const char* name;
  int w, h;
};

const Shape kShapes[] = {{"four_three", 1024, 768},
                         {"four_three_tall", 1280, 960},
                         {"sixteen_nine", 1280, 720},
                         {"phone_19_5_9", 2340, 1080}};

class WindowsOnScreen : public test::GameHarness,
                        public ::testing::WithParamInterface<std::tuple<Shape, Window>> {
 protected:
  void TearDown() override {
    eng::set_screen_size(1280, 720);
    test::GameHarness::TearDown();
  }
  void open(const Window& w) {
    if (!w.open.empty()) {
      run(w.open);
      return;
    }
    eng::Object& win = must_find(w.container);
    eng::Object& panel = must_find(w.container + "/panel");
    eng::Object& fade = must_find(w.container + "/fade");
    win.set_active(true);
    panel.set_active(true);
    fade.set_active(true);
    game_part<hv::PopUpTween>().PopUp_Open(&panel, &fade);
  }
};

TEST_P(WindowsOnScreen, TheCloseButtonIsOnScreenAndCloses) {
  const auto& [shape, w] = GetParam();
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
    p.set_int("house_0_house_buying", 1);
    p.set_int("house_0_plant_active", 1);
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Глина", "clay", 3, 12, 0);
  });
  start();
  app().ui().set_screen_size(shape.w, shape.h);
  eng::set_screen_size(shape.w, shape.h);
  seconds(0.5f);
  open(w);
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
                                            ::testing::ValuesIn(kWindows)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
