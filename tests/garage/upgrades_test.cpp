// The three upgrade tracks: 32-bit arithmetic, prices, caps, the shop when short of
// coins, and what the store holds after a purchase.
#include "garage_scene.h"

namespace garage_test {
namespace {

// Buys two levels on each track of truck 0 and compares with EXPECT_EQ, so a result that is off by
// one float step fails. Doing the sums in double and rounding at the end could already change the
// last digits.
TEST_F(GarageTest, UpgradeArithmeticIn32BitFloats) {
  open(1e6f);
  hv::CarCharasteristic& t = table();
  hv::GarageController& c = g();
  // A round starting power makes the 3 % steps easy to follow: 100, 103, 106.09.
  t.car_power[0] = 100;
  const float carrying_1 = t.car_carrying[1];  // the template's
  // The expected steps below start from these values, so a changed template stops the test here
  // instead of failing every later line.
  ASSERT_EQ(t.car_carrying[0], 2.0f);
  ASSERT_EQ(t.car_speed[0], 60.0f);
  struct Step {
    float carrying, carrying_price, speed, speed_price, power, power_price;
    const char* power_price_text;
  };
  // Values after the first and second purchase. Prices start at 1000 and grow by a factor per
  // track: carrying 1.9 (1900, 3610), speed 1.6 (1600, 2560), power 1.3 (1300, then 1689.9999 in
  // floats, which shows as 1689 and not 1690).
  const Step steps[] = {{4.1999998f, 1900, 63, 1600, 103, 1300, "1300"},
                        {8.5999994f, 3610, 66, 2560, 106.09f, 1689.9999f, "1689"}};
  for (const Step& s : steps) {
    run("click ui/but_carrying_upg\nclick ui/but_speed_upg\nclick ui/but_power_upg");
    EXPECT_EQ(t.car_carrying[0], s.carrying);
    EXPECT_EQ(c.carrying_upgrade_price[0], s.carrying_price);
    EXPECT_EQ(t.car_speed[0], s.speed);
    EXPECT_EQ(c.speed_upgrade_price[0], s.speed_price);
    EXPECT_EQ(t.car_power[0], s.power);
    EXPECT_EQ(c.power_upgrade_price[0], s.power_price);
    EXPECT_EQ(text_of("ui/but_power_upg/t"), s.power_price_text) << "prices show cut toward zero";
  }
  EXPECT_EQ(t.car_carying_lvl[0], 2.0f);
  EXPECT_EQ(text_of("ui/t_carrying_lvl"), "2");
  EXPECT_EQ(text_of("ui/but_carrying_upg/t"), "3610");
  // Bars are value / maximum of the table (the maxima are scene data: 160 and 5000 for
  // speed and power in the template).
  EXPECT_FLOAT_EQ(c.carrying_progress_bar->fill, 8.5999994f / t.car_carying_max);
  EXPECT_FLOAT_EQ(c.speed_progress_bar->fill, 66.0f / t.car_speed_max);
  // Each purchase costs the price before its raise, so the two rounds take 7800 and leave 992200;
  // the last raised prices are not paid yet.
  EXPECT_EQ(hv::GameController::money, 1e6f - 1000 - 1900 - 1000 - 1600 - 1000 - 1300);
  EXPECT_EQ(store().get_float("car_carrying_0"), 8.5999994f);
  EXPECT_EQ(store().get_float("power_upgrade_price_0"), 1689.9999f);
  // The others trucks keep their values.
  EXPECT_EQ(t.car_carrying[1], carrying_1);
  EXPECT_EQ(c.carrying_upgrade_price[1], 1000.0f);
}

TEST_F(GarageTest, ExactPriceBuysOneCoinLessOpensTheCoinPage) {
  for (float money : {1000.0f, 999.0f}) {
    SCOPED_TRACE(money);
    // Without a fresh store the 999 pass would load the level 1 and the price 1600 saved by the
    // 1000 pass.
    wipe();
    open(money);
    run("click ui/but_speed_upg");
    bool bought = money >= 1000;
    EXPECT_EQ(hv::GameController::money, bought ? 0.0f : money);
    EXPECT_EQ(table().car_speed_lvl[0], bought ? 1.0f : 0.0f);
    EXPECT_EQ(g().speed_upgrade_price[0], bought ? 1600.0f : 1000.0f);
    EXPECT_EQ(text_of("UI_end_to_end/m"), bought ? "0" : "999") << "the top bar refreshes at once";
    EXPECT_EQ(shop_on_coin_page(), !bought);
    EXPECT_EQ(shop_untouched(), bought);
    // A refused purchase leaves no level key behind, unlike the price lists checked next.
    EXPECT_EQ(store().has("car_speed_lvl_0"), bought);
    EXPECT_EQ(store().get_float("speed_upgrade_price_0"), bought ? 1600.0f : 1000.0f)
        << "the price lists are stored in both cases";
  }
}

TEST_F(GarageTest, ButtonDisappearsAtTheCapAndLockedTrucksOfferNone) {
  // Three carrying levels cost 1000 + 1900 + 3610 = 6510, so money cannot be the reason the button
  // goes away.
  open(1e6f);
  // The template caps carrying at 3 levels.
  run("click ui/but_carrying_upg\nclick ui/but_carrying_upg");
  EXPECT_TRUE(shown("ui/but_carrying_upg"));
  run("click ui/but_carrying_upg");
  EXPECT_FALSE(shown("ui/but_carrying_upg"));
  EXPECT_TRUE(shown("ui/but_speed_upg"));
  EXPECT_EQ(text_of("ui/t_carrying_lvl"), "3");
  // A locked truck shows its stats but offers no upgrade.
  run("call @GarageController GarageController CarChoose 1");
  for (const char* b : {"ui/but_carrying_upg", "ui/but_speed_upg", "ui/but_power_upg"})
    EXPECT_FALSE(shown(b)) << b;
  // The label is read although its button is hidden; truck 0's price has risen by now, so 1000
  // shows that the texts were redrawn for truck 1.
  EXPECT_EQ(text_of("ui/but_carrying_upg/t"), "1000");
  EXPECT_EQ(text_of("ui/t_carrying_lvl"), "0");
  EXPECT_FLOAT_EQ(g().carrying_progress_bar->fill,
                  table().car_carrying[1] / table().car_carying_max);
}

TEST_F(GarageTest, BarsClampToFull) {
  open(1e9f);
  // Writing to the table does not go through a purchase, so CarChoose is called again to redraw
  // the bar: 250 / 100 = 2.5 must show as 1.
  table().car_carrying[0] = 250;  // above the bar's maximum of 100
  run("call @GarageController GarageController CarChoose 0");
  EXPECT_EQ(g().carrying_progress_bar->fill, 1.0f);
  table().car_carying_max = 0;  // an unset maximum: no division fault shows
  // With both at zero a plain division gives NaN, which equals nothing and would fail the check
  // below.
  table().car_carrying[0] = 0;
  run("call @GarageController GarageController CarChoose 0");
  EXPECT_EQ(g().carrying_progress_bar->fill, 0.0f);
}

TEST_F(GarageTest, OneUpgradeStoresEveryTruckAndEveryPriceList) {
  open(5000);
  const int k = owned_from_start().at(0);
  const std::string n = std::to_string(k);
  // Values from before the purchase; truck 8 stands for the trucks that must stay unchanged, which
  // holds as long as k is not 8.
  const float power = table().car_power.at(k), power_8 = table().car_power.at(8);
  const float price = g().power_upgrade_price.at(k);
  run("call @GarageController GarageController CarChoose " + n + "\nclick ui/but_power_upg");
  const char* table_keys[] = {"car_carrying_",     "car_speed_",     "car_power_",
                              "car_carrying_lvl_", "car_speed_lvl_", "car_power_lvl_"};
  const char* price_keys[] = {"carrying_upgrade_price_", "speed_upgrade_price_",
                              "power_upgrade_price_"};
  for (int i = 0; i < test::truck_count(); ++i) {
    // This n, and the k of the loops below, hide the outer ones: here they are the loop's index
    // and a key prefix, after the loop again the upgraded truck.
    std::string n = std::to_string(i);
    for (const char* k : table_keys) EXPECT_TRUE(store().has(k + n)) << k << n;
    for (const char* k : price_keys) EXPECT_TRUE(store().has(k + n)) << k << n;
  }
  EXPECT_EQ(store().get_float("car_power_lvl_" + n), 1.0f);
  EXPECT_EQ(store().get_float("car_power_" + n), power + power * 0.03f);
  EXPECT_EQ(store().get_float("car_power_8"), power_8);
  EXPECT_EQ(store().get_float("power_upgrade_price_" + n), price * 1.3f);
  // Ending the run makes the checks below depend on what was stored, not on values still in
  // memory.
  close();

  // The next run loads both families.
  open();
  EXPECT_EQ(table().car_power_lvl.at(k), 1.0f);
  EXPECT_EQ(g().power_upgrade_price.at(k), price * 1.3f);
  run("call @GarageController GarageController CarChoose " + n);
  EXPECT_EQ(text_of("ui/t_power_lvl"), "1");
  // The cast drops the fraction just as the label does; rounding would differ for a price such as
  // 1689.9999.
  EXPECT_EQ(text_of("ui/but_power_upg/t"), std::to_string(static_cast<int>(price * 1.3f)));
}

}  // namespace
}  // namespace garage_test
