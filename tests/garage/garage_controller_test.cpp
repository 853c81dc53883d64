// The garage played through the driver: start-up states, purchase, activation, arrows,
// the tutorial's truck, bad stored data, and what the store holds afterwards.
#include "garage_scene.h"

namespace garage_test {
namespace {

// As found, trucks 3, 6, 9 and 10-14 (the strongest among them) were free from the first
// visit, whatever the truck table said, so no truck for sale was worth its price: the
// table's free rows are the trucks every player owns.
TEST_F(GarageTest, FreshStoreShowsTheSceneCatalogueWithTheOwnedTrucksFree) {
  open();
  hv::GarageController& c = g();
  const std::vector<int> owned = owned_from_start();
  ASSERT_FALSE(owned.empty());
  // Truck 0 counts as owned whether or not owned_from_start() lists it, because its expected word
  // is "active" and not "free". Every other truck is "free" if listed and "blocked" if not, and
  // the lock icon must agree with that word.
  for (int i = 0; i < test::truck_count(); ++i) {
    SCOPED_TRACE(i);
    bool own = i == 0 || std::find(owned.begin(), owned.end(), i) != owned.end();
    EXPECT_EQ(c.cars_type[i], i == 0 ? "active" : own ? "free" : "blocked");
    EXPECT_EQ(shown("ui/icons/icon_" + std::to_string(i)), !own);
    EXPECT_EQ(shown("cars/car_" + std::to_string(i)), i == 0) << "only the truck on screen shows";
    // Nothing has been bought or activated yet, so these keys come from the start-up itself:
    // opening the garage on an empty store already writes one state per truck.
    EXPECT_EQ(store().get_string("cars_type_" + std::to_string(i)), c.cars_type[i]);
  }
  EXPECT_EQ(c.icons_type[1]->sprite.name, "lock");
  EXPECT_EQ(c.curr_car_in_screen, 0);
  EXPECT_EQ(hv::GameController::active_car_id, 0);
  EXPECT_EQ(hv::GameController::active_car_name, "breed");
  EXPECT_EQ(store().get_int("car_active"), 0);
  EXPECT_FALSE(store().has("car_carrying_0")) << "the truck table is stored only by an upgrade";
  // The active truck offers no purchase and no activation; the left arrow has nowhere to go.
  EXPECT_FALSE(shown("ui/but_buy_money"));
  EXPECT_FALSE(shown("ui/but_activate"));
  EXPECT_FALSE(shown("ui/but_arrow_left"));
  EXPECT_TRUE(shown("ui/but_arrow_right"));
  EXPECT_TRUE(shown("ui/but_mercedec"));
  EXPECT_EQ(text_of("ui/t_speed"), "Speed");
  EXPECT_EQ(text_of("ui/t_cargo"), "Capacity");
  EXPECT_EQ(text_of("ui/t_car_name"), "Breeze");
  EXPECT_EQ(query("get \"Main Camera\" GarageCamera target"), "cars/car_0");

  // The first owned truck must not be truck 0. The active truck hides the activate button, so the
  // check below would fail for it.
  run("call @GarageController GarageController CarChoose " + std::to_string(owned.front()));
  EXPECT_TRUE(shown("ui/but_activate")) << "an owned truck offers activation";
  EXPECT_FALSE(shown("ui/but_buy_money"));
  // Truck 4 has to be locked in the scene and have an entry in both price lists, since a truck
  // without a price shows no buy button.
  run("call @GarageController GarageController CarChoose 4");
  EXPECT_TRUE(shown("ui/but_buy_money"));
  EXPECT_TRUE(shown("ui/but_buy_ruby"));
  EXPECT_FALSE(shown("ui/but_activate"));
  EXPECT_EQ(text_of("ui/but_buy_money/t"), std::to_string(g().cars_price_money[4]));
  EXPECT_EQ(text_of("ui/but_buy_ruby/t"), std::to_string(g().cars_price_ruby[4]));
}

// Covers the garage as the first scene to need the wallet and the truck table. With no top bar in
// the scene, the garage has to create the object that holds them and then work through it like any
// other.
TEST_F(GarageTest, WithoutATopBarTheGarageMakesThePersistentObject) {
  Catalogue cat = Catalogue::standard();
  cat.top_bar = false;
  write_garage(cat);
  // The wallet comes from the store when the garage makes the object.
  seed([](eng::PrefStore& s) { s.set_float("money", 5000); });
  open();
  eng::Object* gc = world().find("GameController");
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(gc->kept_across_scenes());
  EXPECT_EQ(gc->world_position(), glm::vec3(4, 0, 2)) << "made at the garage's place";
  EXPECT_EQ(gc->get<hv::CarCharasteristic>()->truck_count(), test::truck_count());
  // Compares pointers, not values: the garage must use the very table on the persistent object. A
  // second table would take upgrades that the next scene never sees.
  EXPECT_EQ(g().car_char.get(), gc->get<hv::CarCharasteristic>());
  EXPECT_EQ(text_of("ui/t_car_name"), "Breeze");
  run("call @GarageController GarageController But_Speed_Upgrade");
  // The wallet starts at 5000 and ends at 4000, so the first speed upgrade of truck 0 costs 1000.
  // The price of the next one then rises to 1600.
  EXPECT_EQ(hv::GameController::money, 4000.0f)
      << "no top bar to refresh: the upgrade goes on without it";
  EXPECT_EQ(g().speed_upgrade_price[0], 1600.0f);
}

// Each row opens the garage on an empty store with its own wallet, selects truck 1 and clicks one
// buy button. A purchase must change the wallet, both truck states, the stored keys and the
// buttons together; a refusal must change none of them.
TEST_F(GarageTest, BuyingNeedsTheWholePriceAndMakesTheTruckActive) {
  struct Case {
    const char* button;
    float money, ruby;
    bool bought;
    float money_after, ruby_after;
  };
  // Truck 1's prices in the scene.
  const Catalogue cat = Catalogue::standard();
  const float coins = static_cast<float>(cat.price_money.at(1));
  const float rubies = static_cast<float>(cat.price_ruby.at(1));
  // A wallet equal to the price is enough and ends at 0, while one coin less is refused and stays
  // whole. The rows do the same for rubies, where 500 coins do not make up for a missing tenth of
  // a ruby.
  const Case cases[] = {{"ui/but_buy_money", coins, 10, true, 0, 10},
                        {"ui/but_buy_money", coins - 1, 10, false, coins - 1, 10},
                        {"ui/but_buy_ruby", 0, rubies, true, 0, 0},
                        {"ui/but_buy_ruby", 500, rubies - 0.1f, false, 500, rubies - 0.1f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.button) + " with " + std::to_string(k.money) + "/" +
                 std::to_string(k.ruby));
    // Without the wipe, truck 1 bought in the first row would still be stored as active when the
    // second row expects it to be locked.
    wipe();
    open(k.money, k.ruby);
    // The truck is chosen before the click because the buy buttons act on the truck on screen,
    // which after opening is truck 0.
    run("call @GarageController GarageController CarChoose 1\nclick " + std::string(k.button));
    hv::GarageController& c = g();
    EXPECT_EQ(hv::GameController::money, k.money_after);
    EXPECT_EQ(hv::GameController::ruby, k.ruby_after);
    EXPECT_EQ(c.cars_type[1], k.bought ? "active" : "blocked");
    EXPECT_EQ(c.cars_type[0], k.bought ? "free" : "active");
    EXPECT_EQ(store().get_string("cars_type_1"), c.cars_type[1]);
    EXPECT_EQ(store().get_string("cars_type_0"), c.cars_type[0]);
    EXPECT_EQ(store().get_int("car_active"), k.bought ? 1 : 0);
    EXPECT_EQ(shown("ui/icons/icon_1"), !k.bought);
    EXPECT_EQ(shown("ui/but_buy_money"), !k.bought);
    EXPECT_TRUE(shop_untouched()) << "a truck that is too dear opens no shop";
    if (k.bought) {
      EXPECT_EQ(hv::GameController::active_car_id, 1);
      EXPECT_EQ(store().get_string("active_car_name"), "Buhanka");
      EXPECT_EQ(store().get_int("active_car_id"), 1);
      // Picks the currency that was spent. In the first row rubies stay at 10, so 10 < 10 is false
      // and "money" is checked; in the third row rubies fall to 0, so "ruby" is.
      EXPECT_EQ(store().get_float(k.ruby_after < k.ruby ? "ruby" : "money"), 0.0f);
      EXPECT_TRUE(shown("ui/but_carrying_upg")) << "the stats refresh offers its upgrades";
    } else {
      EXPECT_EQ(store().get_int("active_car_id"), 0);
    }
  }
}

TEST_F(GarageTest, ActivationSwapsActiveAndFree) {
  open();
  // The truck must be owned, or the activate button would not show, and must differ from truck 0,
  // which is expected to turn from "active" to "free" below.
  const int k = owned_from_start().at(0);
  run("call @GarageController GarageController CarChoose " + std::to_string(k) +
      "\nclick ui/but_activate");
  hv::GarageController& c = g();
  EXPECT_EQ(c.cars_type[k], "active");
  EXPECT_EQ(c.cars_type[0], "free");
  EXPECT_EQ(c.car_active, k);
  EXPECT_EQ(hv::GameController::active_car_id, k);
  EXPECT_EQ(hv::GameController::active_car_name, table().car_name[k]);
  EXPECT_EQ(store().get_string("active_car_name"), hv::content().trucks.at(k).name);
  EXPECT_EQ(store().get_string("cars_type_0"), "free");
  EXPECT_FALSE(shown("ui/but_activate"));

  // Asking again for the truck that is already active keeps one active truck.
  run("call @GarageController GarageController But_Activate");
  // Here the old and the new active truck are the same one. A swap that marked the new truck
  // active and then freed the old one would leave no active truck at all.
  EXPECT_EQ(std::count(c.cars_type.begin(), c.cars_type.end(), "active"), 1);
  EXPECT_EQ(c.cars_type[k], "active");
  // A locked truck is bought, never activated for nothing.
  run("call @GarageController GarageController CarChoose 1\ncall @GarageController "
      "GarageController But_Activate");
  EXPECT_EQ(c.cars_type[1], "blocked");
  EXPECT_EQ(c.car_active, k);
}

TEST_F(GarageTest, ArrowsStayInsideTheCatalogue) {
  open();
  run("call @GarageController GarageController CarChoose 11\nclick ui/but_arrow_right");
  hv::GarageController& c = g();
  EXPECT_EQ(c.curr_car_in_screen, 12);
  EXPECT_TRUE(shown("ui/but_arrow_right")) << "past 12: the whole catalogue is within reach";
  const int last = test::truck_count() - 1;
  const std::string last_car = "cars/car_" + std::to_string(last);
  // Each click moves one truck on from 12, so the loop stops exactly on the last. If the last were
  // 14, it would click twice, for 13 and 14.
  for (int i = 13; i <= last; ++i) run("click ui/but_arrow_right");
  EXPECT_EQ(c.curr_car_in_screen, last);
  EXPECT_FALSE(shown("ui/but_arrow_right"))
      << "the last truck of the catalogue hides the right arrow";
  EXPECT_TRUE(shown(last_car));
  // Even asked directly, the right arrow never leaves the catalogue.
  run("call @GarageController GarageController But_Arrow_Right");
  EXPECT_EQ(c.curr_car_in_screen, last);
  EXPECT_TRUE(shown(last_car));

  run("call @GarageController GarageController CarChoose 1\nclick ui/but_arrow_left");
  EXPECT_EQ(c.curr_car_in_screen, 0);
  EXPECT_FALSE(shown("ui/but_arrow_left"));
  EXPECT_TRUE(shown("ui/but_arrow_right"));
  EXPECT_TRUE(shown("cars/car_0"));
  EXPECT_FALSE(shown("cars/car_1"));

  // An index that matches no model hides every model and keeps the index on screen.
  run("call @GarageController GarageController CarChoose " + std::to_string(test::truck_count()));
  // The index asked for is one past the last model. The 0 is left from the left arrow above, so a
  // refused index does not replace a valid one.
  EXPECT_EQ(c.curr_car_in_screen, 0);
  for (int i = 0; i < test::truck_count(); ++i)
    EXPECT_FALSE(shown("cars/car_" + std::to_string(i))) << i;
}

TEST_F(GarageTest, ReopeningWithTruck14ActiveKeepsItActive) {
  Catalogue cat = Catalogue::standard();
  // Made free in the scene so that it can be activated without a purchase. The scene still names
  // truck 0 as active, so after reopening, truck 14 can be active only through what was stored.
  cat.cars_type.at(14) = "free";
  write_garage(cat);
  open();
  run("call @GarageController GarageController CarChoose 14\nclick ui/but_activate");
  run("call @GarageController GarageController But_GoMap");
  EXPECT_TRUE(shown("ui/loading")) << "the loading screen shows while the garage leaves";
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(query("scene"), "Map");
  close();

  open();
  hv::GarageController& c = g();
  EXPECT_EQ(c.car_active, 14);
  EXPECT_EQ(c.curr_car_in_screen, 14);
  EXPECT_EQ(c.cars_type[14], "active");
  EXPECT_EQ(c.cars_type[0], "free");
  EXPECT_EQ(hv::GameController::active_car_id, 14);
  EXPECT_EQ(hv::GameController::active_car_name, hv::content().trucks[14].name);
  EXPECT_TRUE(shown("cars/car_14"));
  for (const char* b : {"ui/but_buy_money", "ui/but_buy_ruby", "ui/but_activate"})
    EXPECT_FALSE(shown(b)) << b;
  EXPECT_TRUE(shown("ui/but_arrow_left"));
  // Follows the size of the catalogue: with 15 trucks 14 < 14 is false and the arrow is hidden,
  // with 16 it shows.
  EXPECT_EQ(shown("ui/but_arrow_right"), 14 < test::truck_count() - 1)
      << "the right arrow while a truck follows truck 14";
}

TEST_F(GarageTest, TutorialStage13OffersTruck10WhateverIsActive) {
  // The word is the state truck 10 must have after opening, not the one stored. In the "free"
  // round it is stored as "blocked" with truck 5 active, so the unlocking has to come from stage
  // 13; in the "active" round nothing may be downgraded.
  for (const char* state10 : {"free", "active"}) {
    SCOPED_TRACE(state10);
    wipe();
    bool active10 = std::string(state10) == "active";
    seed([&](eng::PrefStore& s) {
      s.set_int("tutorial_stage", 13);
      s.set_int("car_active", active10 ? 10 : 5);
      for (int i = 0; i < test::truck_count(); ++i)
        s.set_string("cars_type_" + std::to_string(i), "blocked");
      s.set_string("cars_type_5", active10 ? "free" : "active");
      s.set_string("cars_type_10", active10 ? "active" : "blocked");
    });
    // Cleared in each round, or the second could pass on the line logged by the first.
    eng::clear_log_lines();
    open();
    hv::GarageController& c = g();
    EXPECT_TRUE(eng::log_contains("Car Access"));
    EXPECT_EQ(c.curr_car_in_screen, 10);
    EXPECT_EQ(c.cars_type[10], state10);
    EXPECT_EQ(c.car_active, active10 ? 10 : 5);
    EXPECT_TRUE(shown("cars/car_10"));
    EXPECT_FALSE(shown("ui/icons/icon_10"));
    EXPECT_EQ(shown("ui/but_activate"), !active10);
    // The tutorial's garage speaks the game's language too (its scene texts were Russian).
    EXPECT_EQ(text_of("ui/t_speed"), "Speed") << "at stage 13 as at any other";
    if (!active10) {
      run("click ui/but_activate");
      EXPECT_EQ(hv::GameController::active_car_id, 10);
      EXPECT_EQ(c.cars_type[5], "free");
    }
  }
}

TEST_F(GarageTest, TheTutorialHearsTheActivationAndTheWayOut) {
  Catalogue cat = Catalogue::standard();
  cat.tutorial = true;
  write_garage(cat);
  // The hand of block 14 points at the activate button, that of block 15 at the way out.
  seed([](eng::PrefStore& s) { s.set_int("tutorial_stage", 14); });
  open();
  // The half second lets the tutorial take up the activation and move from 14 to 15. The click on
  // the way out below gets no such wait, so 16 must be stored by the time the click is done.
  run("call @GarageController GarageController CarChoose 10\nclick ui/but_activate\nwait 0.5");
  EXPECT_EQ(store().get_int("tutorial_stage"), 15);
  run("click ui/but_go_map");
  EXPECT_EQ(store().get_int("tutorial_stage"), 16) << "written at once, before the town loads";
}

TEST_F(GarageTest, BadStoredStateFallsBackToTheScene) {
  seed([](eng::PrefStore& s) {
    s.set_int("car_active", 99);
    for (int i = 0; i < test::truck_count(); ++i)
      s.set_string("cars_type_" + std::to_string(i), "blocked");
    s.set_string("cars_type_0", "active");
    s.set_string("cars_type_2", "bought");
    // A valid word among bad ones: each truck's entry is judged by itself, so the bad word for
    // truck 2 must not discard this one.
    s.set_string("cars_type_4", "free");
  });
  eng::clear_log_lines();
  open();
  hv::GarageController& c = g();
  EXPECT_EQ(c.car_active, 0) << "the scene's active truck stands";
  EXPECT_EQ(c.cars_type[2], "blocked") << "an unknown word keeps the scene's state";
  EXPECT_EQ(c.cars_type[4], "free");
  EXPECT_TRUE(eng::log_contains("car_active 99"));
  EXPECT_TRUE(eng::log_contains("cars_type_2"));
  // The corrected values are written back over the bad ones, so the store and the garage agree
  // again after one start.
  EXPECT_EQ(store().get_int("car_active"), 0);
  EXPECT_EQ(store().get_string("cars_type_2"), "blocked");
}

// When the two records disagree, car_active decides. Truck 0 is raised from "free" to "active",
// and truck 10 drops to "free" and not to "blocked", so the player keeps it.
TEST_F(GarageTest, EndOfTutorialLeavesOneActiveTruck) {
  // The tutorial's end writes car_active 0 but leaves truck 10 stored as active.
  seed([](eng::PrefStore& s) {
    s.set_int("car_active", 0);
    for (int i = 0; i < test::truck_count(); ++i)
      s.set_string("cars_type_" + std::to_string(i), "blocked");
    s.set_string("cars_type_0", "free");
    s.set_string("cars_type_10", "active");
  });
  open();
  hv::GarageController& c = g();
  EXPECT_EQ(c.cars_type[0], "active");
  EXPECT_EQ(c.cars_type[10], "free");
  EXPECT_EQ(std::count(c.cars_type.begin(), c.cars_type.end(), "active"), 1);
  EXPECT_EQ(store().get_string("cars_type_10"), "free");
  EXPECT_FALSE(shown("ui/but_activate"));
}

TEST_F(GarageTest, ShortPriceListsNeverReadPastTheirEnd) {
  Catalogue cat = Catalogue::standard();
  // After these cuts coin prices exist for trucks 0-4, ruby prices for 0-2 and speed upgrades for
  // 0-3. Truck 7 therefore has no price in either currency, and truck 12 has no speed upgrade.
  cat.price_money.resize(5);
  cat.price_ruby.resize(3);
  cat.up_speed.resize(4);
  write_garage(cat);
  seed([](eng::PrefStore& s) {
    s.set_int("car_active", 0);
    for (int i = 0; i < test::truck_count(); ++i)
      s.set_string("cars_type_" + std::to_string(i), i == 0 ? "active" : "blocked");
    s.set_string("cars_type_12", "free");
    s.set_float("speed_upgrade_price_3", 500);
    s.set_float("speed_upgrade_price_7", 1);  // no entry 7 in the scene: never read
  });
  open(100000, 1000);
  hv::GarageController& c = g();
  // The stored key for entry 7 must not lengthen the list, while the one for entry 3, which
  // exists, replaces the scene's price.
  EXPECT_EQ(c.speed_upgrade_price.size(), 4u);
  EXPECT_EQ(c.speed_upgrade_price[3], 500.0f);
  run("call @GarageController GarageController CarChoose 7");
  EXPECT_FALSE(shown("ui/but_buy_money")) << "no price, no purchase";
  EXPECT_FALSE(shown("ui/but_buy_ruby"));
  // The handlers are called directly because the buttons are hidden. Hiding them is not enough:
  // each handler has to check the index itself before it reads a price.
  run("call @GarageController GarageController But_Buy_Money\ncall @GarageController "
      "GarageController But_Buy_Ruby");
  EXPECT_EQ(c.cars_type[7], "blocked");
  EXPECT_EQ(hv::GameController::money, 100000.0f);
  // Truck 12 is stored as free, so its upgrades are offered. The speed button alone disappears,
  // because the power list was not shortened: each list is checked against its own length.
  run("call @GarageController GarageController CarChoose 12");
  EXPECT_FALSE(shown("ui/but_speed_upg"));
  EXPECT_TRUE(shown("ui/but_power_upg"));
  EXPECT_EQ(text_of("ui/but_speed_upg/t"), "");
  run("call @GarageController GarageController But_Speed_Upgrade");
  EXPECT_EQ(table().car_speed_lvl[12], 0.0f);
  EXPECT_EQ(hv::GameController::money, 100000.0f);
  EXPECT_EQ(store().get_float("speed_upgrade_price_3"), 500.0f);
}

}  // namespace
}  // namespace garage_test
