// The journey panel as the player reaches it: the top bar's materials button lists what
// the houses lack, a material marks the houses that need it, and a marked house opens the
// resource shop on that material for that house (the delivery is bought there as ever).
#include <set>

#include "core/cargo_controller.h"
#include "road/jorney_controller.h"
#include "support/game_harness.h"
#include "support/saved_records.h"
#include "town/house_controller.h"
#include "town/resource_shop_controller.h"

namespace {

using JourneyTest = test::GameHarness;

const std::string kChoose = "pop_up_res_shop/panel/choose/";

// Plot 0 lacks bricks, plot 1 wood and bricks, plot 2 has all its bricks; plot 3 is empty.
void store_town(eng::PrefStore& p) {
  p.set_int("tutorial_complite", 1);
  p.set_float("money", 5000.0f);
  auto site = [&](int id, int rows) {
    test::store_built_house(p, id, 1, 2.0f);
    p.set_int(test::house_key(id, "house_build"), 0);
    p.set_int(test::house_key(id, "all_need_res"), rows);
  };
  site(0, 1);
  test::store_requirement(p, 0, 0, "Кирпич", "brick", 5, 10, 4);
  site(1, 2);
  test::store_requirement(p, 1, 0, "Доска", "wood", 0, 8, 0);
  test::store_requirement(p, 1, 1, "Кирпич", "brick", 5, 6, 0);
  site(2, 2);
  test::store_requirement(p, 2, 0, "Кирпич", "brick", 5, 6, 6);
  test::store_requirement(p, 2, 1, "Глина", "clay", 3, 6, 1);
}

TEST_F(JourneyTest, AMaterialMarksTheHousesThatNeedItAndAMarkedHouseSellsItsDelivery) {
  seed(store_town);
  start({.frames = 5});
  run("click UI_end_to_end/but_res_shop\nwait 1");
  // One chip per material lacking somewhere, in the order of the plots (the VIP houses at
  // the ends of the row come after these three), each material once.
  EXPECT_TRUE(shown(kChoose));
  EXPECT_EQ(text(kChoose + "chip_0/t_chip"), "Bricks");
  EXPECT_EQ(text(kChoose + "chip_1/t_chip"), "Planks");
  EXPECT_EQ(text(kChoose + "chip_2/t_chip"), "Clay");
  std::set<std::string> names;
  int chips = 0;
  for (int k = 0; k < 16; ++k)
    if (shown(kChoose + "chip_" + std::to_string(k))) {
      ++chips;
      names.insert(text(kChoose + "chip_" + std::to_string(k) + "/t_chip"));
    }
  EXPECT_EQ(names.size(), static_cast<size_t>(chips)) << "no material twice";
  EXPECT_EQ(must_find<eng::Image>(kChoose + "chip_0").sprite.name, "brick");
  EXPECT_EQ(text(kChoose + "t_pick_material"),
            "Which material? We will mark the houses that need it");

  run("click " + kChoose + "chip_0\nwait 1.5");
  EXPECT_EQ(hv::JorneyController::res_name, "Кирпич");
  EXPECT_FALSE(shown("pop_up_res_shop"));
  EXPECT_TRUE(shown("UI_jorney/bar"));
  EXPECT_EQ(must_find<eng::Image>("UI_jorney/bar/img_res").sprite.name, "brick");
  EXPECT_EQ(text("UI_jorney/bar/t_pick_house"), "Tap a marked house");
  // Every house that names bricks carries the sign; the other buttons stand aside.
  for (int id : {0, 1, 2}) {
    EXPECT_TRUE(shown(test::site(id) + "but_jorney")) << id;
    EXPECT_FALSE(shown(test::site(id) + "but_pop_up_build_house")) << id;
  }
  EXPECT_FALSE(shown(test::site(3) + "but_jorney"));
  EXPECT_FALSE(shown(test::site(3) + "but_pop_up_buy_plant"));

  // Plot 1: the shop opens on its bricks row, and sells that delivery for plot 1.
  run("click " + test::site(1) + "but_jorney\nwait 1.2");
  EXPECT_FALSE(shown("UI_jorney/bar"));
  for (int id : {0, 1, 2}) {
    EXPECT_FALSE(shown(test::site(id) + "but_jorney")) << id;
    EXPECT_TRUE(shown(test::site(id) + "but_pop_up_build_house")) << id;
  }
  EXPECT_TRUE(shown(test::site(3) + "but_pop_up_buy_plant"));
  EXPECT_FALSE(shown(kChoose));
  EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Bricks");
  run("click pop_up_res_shop/panel/but_plus\nclick pop_up_res_shop/panel/but_buy_money\nwait 1");
  EXPECT_EQ(hv::CargoController::house_id, 1);
  EXPECT_EQ(hv::CargoController::load_res_name, "brick");
  EXPECT_EQ(hv::CargoController::load_res_count, 1);
  EXPECT_NE(scene(), "Map") << "the truck is on its way";
}

TEST_F(JourneyTest, TheBarsCloseGivesThePlotsTheirButtonsBack) {
  seed(store_town);
  start({.frames = 5});
  run("click UI_end_to_end/but_res_shop\nwait 1\nclick " + kChoose + "chip_1\nwait 1.5");
  EXPECT_TRUE(shown(test::site(1) + "but_jorney"));
  EXPECT_FALSE(shown(test::site(0) + "but_jorney")) << "plot 0 needs no wood";
  run("click UI_end_to_end/but_res_shop\nwait 1");
  EXPECT_TRUE(shown("pop_up_res_shop"));
  run("click pop_up_res_shop/panel/but_close\nwait 1.5\nclick UI_jorney/bar/but_close\nframes 1");
  EXPECT_FALSE(shown("UI_jorney/bar"));
  for (int id : {0, 1, 2}) {
    EXPECT_FALSE(shown(test::site(id) + "but_jorney")) << id;
    EXPECT_TRUE(shown(test::site(id) + "but_pop_up_build_house")) << id;
  }
  EXPECT_TRUE(shown(test::site(3) + "but_pop_up_buy_plant"));
  EXPECT_EQ(hv::CargoController::load_res_count, 0) << "nothing was bought";
}

TEST_F(JourneyTest, ThePanelReadsInRussian) {
  seed(store_town);
  start({.lang = "rus", .frames = 5});
  run("click UI_end_to_end/but_res_shop\nwait 1");
  EXPECT_EQ(text(kChoose + "chip_0/t_chip"), "Кирпич");
  EXPECT_EQ(text(kChoose + "t_pick_material"), "Какой материал? Отметим дома, которым он нужен");
  run("click " + kChoose + "chip_0\nwait 1.5");
  EXPECT_EQ(text("UI_jorney/bar/t_pick_house"), "Нажмите на отмеченный дом");
}

}  // namespace

namespace {

// A house window opened and closed before: the top bar's shop and its marks leave it shut.
TEST_F(JourneyTest, AHouseWindowClosedEarlierStaysClosed) {
  seed(store_town);
  start({.frames = 5});
  run("click " + test::site(0) + "but_pop_up_build_house\nwait 1");
  run("click pop_up_house_build/panel_build/canvas_build_house/but_close\nwait 1");
  EXPECT_FALSE(shown("pop_up_house_build"));
  run("click UI_end_to_end/but_res_shop\nwait 1\nclick " + kChoose + "chip_0\nwait 1.5");
  EXPECT_FALSE(shown("pop_up_house_build"));
  run("click " + test::site(0) + "but_jorney\nwait 1.2");
  EXPECT_TRUE(shown("pop_up_res_shop"));
  run("click pop_up_res_shop/panel/but_close\nwait 1.5");
  EXPECT_FALSE(shown("pop_up_house_build"));
  EXPECT_FALSE(shown("pop_up_res_shop"));
}

}  // namespace
