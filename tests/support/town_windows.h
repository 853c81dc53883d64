#pragma once
// The town's windows as the tests open and close them: how each opens, its close button,
// and the object shown while it is open; and a town with something for each of them.
#include <string>
#include <vector>

#include "core/pop_up_tween.h"
#include "support/game_harness.h"
#include "support/saved_records.h"

namespace test {

struct TownWindow {
  const char* name;
  std::string open;       // a driver line (or "" for the offline window, opened as the intro does)
  std::string close;      // the close button
  std::string container;  // shown while open, hidden once closed
};

inline const std::vector<TownWindow>& town_windows() {
  static const std::vector<TownWindow> all = {
      {"settings", "call PopUp_Settings PopUpSettings PopUp_Open", "PopUp_Settings/panel/but_close",
       "PopUp_Settings/panel"},
      {"shop", "call \"Shop PopUp\" PopUpShop OpenShop", "Shop PopUp/gl_canvas/but_close",
       "Shop PopUp/gl_canvas"},
      {"house shop", "call Place_1 HouseController But_PopUp_BuyPlant",
       "pop_up_buy_houses/panel/but_close", "pop_up_buy_houses"},
      {"resource shop", "call SceneController ResourceShopController Settings 0",
       "pop_up_res_shop/panel/but_close", "pop_up_res_shop"},
      {"house window", "call Place_0 HouseController But_PopUp_Build_House",
       "pop_up_house_build/panel_build/canvas_build_house/but_close", "pop_up_house_build"},
      {"territory popup", "call \"Территория 1\" TerritoryController But_PopUp_Open",
       "territory_pop_up/panel/but_ok", "territory_pop_up"},
      {"offline window", "", "pop_up_offline_gross/panel/but_ok", "pop_up_offline_gross"},
  };
  return all;
}

// A plot under construction with a requirement (house window, resource shop), an empty
// plot (house shop), and a finished tutorial (the land is for sale).
inline void seed_window_town(eng::PrefStore& p) {
  p.set_int("tutorial_stage", 999);
  p.set_int("tutorial_complite", 1);
  p.set_int("house_0_house_buying", 1);
  p.set_int("house_0_plant_active", 1);
  p.set_int("house_0_all_need_res", 1);
  store_requirement(p, 0, 0, "Глина", "clay", 3, 12, 0);
}

inline void open_town_window(GameHarness& g, const TownWindow& w) {
  if (!w.open.empty()) {
    g.run(w.open);
    return;
  }
  // As the title screen opens it: shown, then the shared slide.
  eng::Object& win = g.must_find(w.container);
  eng::Object& panel = g.must_find(w.container + "/panel");
  eng::Object& fade = g.must_find(w.container + "/fade");
  win.set_active(true);
  panel.set_active(true);
  fade.set_active(true);
  g.game_part<hv::PopUpTween>().PopUp_Open(&panel, &fade);
}

}  // namespace test
