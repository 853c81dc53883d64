// Every window of the town, closed while another one opens (within the 0.4 s of its closing
// motion), ends hidden and deaf: its close button can no longer be pressed, and the other
// window opens and closes as if alone. Each ordered pair, on the real town.
#include <functional>
#include <string>

#include "core/game_controller.h"
#include "core/pop_up_tween.h"
#include "support/game_harness.h"
#include "support/saved_records.h"

namespace {

struct Window {
  const char* name;
  std::string open;       // a driver line (or "" for the offline window, opened as the intro does)
  std::string close;      // the player's press that closes it
  std::string container;  // shown while open, hidden once closed
};

const Window kWindows[] = {
    {"settings", "call PopUp_Settings PopUpSettings PopUp_Open",
     "click PopUp_Settings/panel/but_close", "PopUp_Settings/panel"},
    {"shop", "call \"Shop PopUp\" PopUpShop OpenShop", "click \"Shop PopUp/gl_canvas/but_close\"",
     "Shop PopUp/gl_canvas"},
    {"house shop", "call Place_1 HouseController But_PopUp_BuyPlant",
     "click pop_up_buy_houses/panel/but_close", "pop_up_buy_houses"},
    {"resource shop", "call SceneController ResourceShopController Settings 0",
     "click pop_up_res_shop/panel/but_close", "pop_up_res_shop"},
    {"house window", "call Place_0 HouseController But_PopUp_Build_House",
     "click pop_up_house_build/panel_build/canvas_build_house/but_close", "pop_up_house_build"},
    {"territory popup", "call \"Территория 1\" TerritoryController But_PopUp_Open",
     "click territory_pop_up/panel/but_ok", "territory_pop_up"},
    {"offline window", "", "click pop_up_offline_gross/panel/but_ok", "pop_up_offline_gross"},
};

class WindowsInterleave : public test::GameHarness,
                          public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void open(const Window& w) {
    if (!w.open.empty()) {
      run(w.open);
      return;
    }
    // As the title screen opens it: shown, then the shared slide.
    eng::Object& win = must_find(w.container);
    eng::Object& panel = must_find(w.container + "/panel");
    eng::Object& fade = must_find(w.container + "/fade");
    win.set_active(true);
    panel.set_active(true);
    fade.set_active(true);
    game_part<hv::PopUpTween>().PopUp_Open(&panel, &fade);
  }
  // The close button of a hidden window cannot be pressed.
  bool deaf(const Window& w) { return !try_run(w.close); }
};

TEST_P(WindowsInterleave, ClosedWithinTheMotionOfAnotherEndsHiddenAndDeaf) {
  const Window& a = kWindows[GetParam().first];
  const Window& b = kWindows[GetParam().second];
  SCOPED_TRACE(std::string(a.name) + " closed, then " + b.name + " opened at once");
  // A plot under construction with a requirement (house window, resource shop), an empty
  // plot (house shop), and a finished tutorial (the land is for sale).
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
    p.set_int("house_0_house_buying", 1);
    p.set_int("house_0_plant_active", 1);
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Глина", "clay", 3, 12, 0);
  });
  start();
  seconds(0.5f);

  open(a);
  seconds(0.5f);
  ASSERT_TRUE(shown(a.container));
  run(a.close);
  seconds(0.1f);
  open(b);  // within the first's closing motion
  seconds(0.5f);
  EXPECT_TRUE(shown(b.container)) << b.name << " opened";
  if (&a != &b) {
    EXPECT_TRUE(deaf(a)) << a.name << ", closing, still takes a press over " << b.name;
  }
  run(b.close);
  seconds(1.2f);

  EXPECT_FALSE(shown(a.container)) << a.name << " stays on screen";
  EXPECT_FALSE(shown(b.container)) << b.name << " stays on screen";
  EXPECT_TRUE(deaf(a)) << a.name << "'s close button still takes a press";
  EXPECT_TRUE(deaf(b)) << b.name << "'s close button still takes a press";
  EXPECT_EQ(world().time().scale(), 1.0f) << "nothing holds the game still";
}

std::vector<std::pair<int, int>> pairs() {
  // First the faults as found: the settings window and the house shop closed just before
  // the shop opened on its special page stayed on screen.
  std::vector<std::pair<int, int>> v = {{0, 1}, {2, 1}};
  const int n = static_cast<int>(std::size(kWindows));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      bool listed = (a == 0 || a == 2) && b == 1;
      // The offline window is offered once a run.
      if (!listed && !(a == b && kWindows[a].open.empty())) v.push_back({a, b});
    }
  return v;
}

std::string pair_name(const ::testing::TestParamInfo<std::pair<int, int>>& i) {
  auto word = [](const char* s) {
    std::string out;
    for (const char* c = s; *c; ++c)
      if (*c != ' ') out += *c;
    return out;
  };
  return word(kWindows[i.param.first].name) + "_then_" + word(kWindows[i.param.second].name);
}

INSTANTIATE_TEST_SUITE_P(EveryPair, WindowsInterleave, ::testing::ValuesIn(pairs()), pair_name);

}  // namespace
