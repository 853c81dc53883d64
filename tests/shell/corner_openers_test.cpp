// The top bar's corner openers (settings, shop) sit under every window of the town: an
// open window covers them, draws over them, and takes the press where they are.
#include <string>

#include "engine/ui/ui_system.h"
#include "support/game_harness.h"
#include "support/saved_records.h"

namespace {

struct CoveringWindow {
  const char* name;
  std::string open;       // a driver line
  std::string container;  // shown while open
};

const CoveringWindow kCoveringWindows[] = {
    // As found: the house shop's first card (the one the tutorial points at) lay under
    // both openers, its name hidden.
    {"house shop", "call Place_1 HouseController But_PopUp_BuyPlant", "pop_up_buy_houses/panel"},
    {"house window", "call Place_0 HouseController But_PopUp_Build_House",
     "pop_up_house_build/panel_build"},
    {"resource shop", "call SceneController ResourceShopController Settings 0",
     "pop_up_res_shop/panel"},
    {"territory popup", "call \"Территория 1\" TerritoryController But_PopUp_Open",
     "territory_pop_up/panel"},
    {"settings", "call PopUp_Settings PopUpSettings PopUp_Open", "PopUp_Settings/panel"},
    {"shop", "call \"Shop PopUp\" PopUpShop OpenShop", "Shop PopUp/gl_canvas"},
};

const char* const kOpeners[] = {"PopUp_Settings/but_settings", "Shop PopUp/but_open"};

class CornerOpeners : public test::GameHarness {
 protected:
  // Where an object's first laid-out part stands in the draw order.
  long draw_index(eng::Object& o) {
    const eng::UiItem* it = app().ui().item_of(o.id());
    EXPECT_NE(it, nullptr) << o.path();
    return it ? it - app().ui().items().data() : -1;
  }
};

TEST_F(CornerOpeners, SitUnderEveryWindow) {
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
  // With nothing open the openers are on top and take the press.
  app().ui().layout(world());
  for (const char* o : kOpeners)
    EXPECT_EQ(app().ui().why_not_clickable(world(), must_find(o)), "") << o;

  for (const CoveringWindow& w : kCoveringWindows) {
    SCOPED_TRACE(w.name);
    run(w.open);
    seconds(0.6f);
    ASSERT_TRUE(shown(w.container));
    app().ui().layout(world());
    const long window_at = draw_index(must_find(w.container));
    for (const char* o : kOpeners) {
      eng::Object& opener = must_find(o);
      EXPECT_LT(draw_index(opener), window_at) << o << " draws over the window";
      const std::string why = app().ui().why_not_clickable(world(), opener);
      EXPECT_EQ(why.rfind("covered by", 0), 0u) << o << ": " << (why.empty() ? "pressable" : why);
    }
    if (std::string(w.name) == "house shop") {
      // The first card's name is drawn after (over) anything of the openers it meets.
      eng::Object& name = must_find("pop_up_buy_houses/panel/kind_0/t_house_name");
      for (const char* o : kOpeners) EXPECT_LT(draw_index(must_find(o)), draw_index(name)) << o;
    }
    stop();
    start();
    seconds(0.5f);
  }
}

}  // namespace
