// The resource shop: crate counts bounded by capacity and crate limit, the three ways
// to pay, and the delivery it sends onto the road. Prices, weights, capacities and crate
// limits are the loaded scene's.
#include "core/car_charasteristic.h"
#include "core/cargo_controller.h"
#include "core/resource_catalogue.h"
#include "core/scene_change.h"
#include "core/shown_text.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "support/game_harness.h"
#include "support/saved_records.h"
#include "town/camera_pan.h"
#include "town/house_controller.h"
#include "town/resource_shop_controller.h"

namespace {

using hv::CargoController;
using hv::format_general;
using hv::GameController;
using hv::ResourceShopController;

// Expected prices, weights and limits are looked up through these helpers by material code or
// truck number, so a test names a material and not a figure.
class ResourceShop : public test::GameHarness {
 public:
  // Opens the shop on plot 1 for one requirement of material `code`.
  void open_for(const char* name, const char* code, int truck = 0) {
    // Writes the requirements straight into the house, with no purchase. The five lists run in
    // parallel and all_need_res is their length. The material under test sits in row 1 behind a
    // row of wood, so a shop that read the wrong row would show planks.
    hv::HouseController& h = house(1);
    h.need_res_name = {"Доска", name};
    h.need_res_id = {"wood", code};
    h.need_res_count = {5, 5};
    h.curr_res_count = {0, 0};
    // res_id stays 0 whatever the material; the figures the tests expect are found from the code
    // instead, through index().
    h.res_id = {0, 0};
    h.all_need_res = 2;
    // The truck and the plot reach the shop through static fields, so both are set before it
    // opens. The 1 passed to Settings is the row, not the plot, though the two numbers are the
    // same here.
    GameController::active_car_id = truck;
    ResourceShopController::house_id = 1;
    run("call SceneController ResourceShopController Settings 1\nwait 1");
  }
  ResourceShopController& shop() { return must_find<ResourceShopController>("SceneController"); }
  bool plus_pressable() { return shop().but_plus->interactable; }
  bool minus_pressable() { return shop().but_minus->interactable; }
  void plus() { run("click pop_up_res_shop/panel/but_plus"); }
  void minus() { run("click pop_up_res_shop/panel/but_minus"); }

  // The scene's figures of a material and a truck.
  static int index(const char* code) { return hv::resource_index_of(code); }
  float money_price(const char* code) { return shop().res_money_price.at(index(code)); }
  float ruby_price(const char* code) { return shop().res_ruby_price.at(index(code)); }
  float weight(const char* code) { return game_part<CargoController>().tonn_of(index(code)); }
  int limit(const char* code) { return game_part<CargoController>().limit_of(index(code)); }
  float capacity(int truck) { return game_part<hv::CarCharasteristic>().carrying_of(truck); }
  // The weight text for `n` crates: "<load>T/<capacity>T".
  std::string load(const char* code, int n, int truck) {
    // The load is multiplied first and formatted after: three crates of 1.5 on a truck of 10 read
    // "4.5T/10T".
    return format_general(weight(code) * static_cast<float>(n)) + "T/" +
           format_general(capacity(truck)) + "T";
  }
};

TEST_F(ResourceShop, OpensForTheRowWithItsNameIconPricesAndTheTrucksCapacity) {
  start();
  open_for("Мебель", "furniture");
  EXPECT_TRUE(world().find("pop_up_res_shop"));
  EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Furniture");
  EXPECT_EQ(must_find<eng::Image>("pop_up_res_shop/panel/img_res").sprite.name, "furniture");
  EXPECT_EQ(text("pop_up_res_shop/panel/unit_money/t_money_price"),
            format_general(money_price("furniture")));
  EXPECT_EQ(text("pop_up_res_shop/panel/unit_ruby/t_ruby_price"),
            format_general(ruby_price("furniture")));
  EXPECT_EQ(text("pop_up_res_shop/panel/load/t_tonn"), load("furniture", 0, 0));
  EXPECT_EQ(text("pop_up_res_shop/panel/t_curr_res_count"), "0");
  EXPECT_EQ(text("pop_up_res_shop/panel/t_resource"), "Materials");
  EXPECT_FALSE(minus_pressable());
  EXPECT_TRUE(plus_pressable());
  // With nothing chosen the money and ruby buttons are not pressable; the video button is.
  EXPECT_FALSE(shop().but_buy_money->interactable);
  EXPECT_FALSE(shop().but_buy_ruby->interactable);
  // The house window's panels slid out to the left, the shop's panel in.
  EXPECT_NEAR(must_find("pop_up_house_build/panel_build").local_position().x, -1800.0f, 1.0f);
  EXPECT_NEAR(must_find("pop_up_res_shop/panel").local_position().x, 0.0f, 1.0f);
  // A name key outside the table shows as it stands; an unknown code keeps the material.
  hv::HouseController& h = house(1);
  // The space at the end matters: it makes a key that the name table does not hold.
  h.need_res_name[1] = "Доска ";
  h.need_res_id[1] = "plank";
  run("call SceneController ResourceShopController Settings 1");
  EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Доска ");
  EXPECT_EQ(shop().curr_res_count, 0);
  // The limit read back is still furniture's, which shows that the unknown code "plank" left the
  // earlier material in force.
  EXPECT_EQ(value("get SceneController ResourceShopController curr_res_max"), limit("furniture"));
}

// The first truck carries fewer crates of furniture than the crate limit allows.
TEST_F(ResourceShop, PlusStopsAtTheCapacityAndMinusGivesItBack) {
  start();
  open_for("Мебель", "furniture");
  // Cutting to a whole number gives the crates that fit: a capacity of 5 and a weight of 2 give
  // 2.5, so two. The asserts below guard the scene's figures. With fewer than two, plus would
  // already be off after the first press; with the limit at or below `fit`, the capacity would not
  // be the only rule that could stop it.
  const int fit = static_cast<int>(capacity(0) / weight("furniture"));
  ASSERT_GE(fit, 2) << "the scene's first truck carries two crates of furniture";
  ASSERT_LT(fit, limit("furniture")) << "the capacity bounds before the crate limit";
  plus();
  EXPECT_EQ(shop().curr_res_count, 1);
  EXPECT_TRUE(plus_pressable());
  EXPECT_TRUE(minus_pressable());
  EXPECT_EQ(text("pop_up_res_shop/panel/load/t_tonn"), load("furniture", 1, 0));
  EXPECT_EQ(text("pop_up_res_shop/panel/but_buy_money/t_final_money_price"),
            format_general(money_price("furniture")));
  // Starts at 2 because one crate is already chosen, so the last press brings the count to `fit`.
  for (int n = 2; n <= fit; ++n) {
    EXPECT_TRUE(plus_pressable()) << n;
    plus();
  }
  // One crate more would weigh more than the truck carries.
  EXPECT_EQ(shop().curr_res_count, fit);
  EXPECT_FALSE(plus_pressable());
  EXPECT_EQ(text("pop_up_res_shop/panel/but_buy_ruby/t_final_ruby_price"),
            format_general(ruby_price("furniture") * static_cast<float>(fit)));
  minus();  // below the capacity again
  EXPECT_EQ(shop().curr_res_count, fit - 1);
  EXPECT_TRUE(plus_pressable());
  EXPECT_TRUE(minus_pressable());
  // One press for each of the fit - 1 crates left.
  for (int n = fit - 1; n > 0; --n) minus();
  EXPECT_EQ(shop().curr_res_count, 0);
  EXPECT_FALSE(minus_pressable());
  // Minus cannot be pressed at zero, so the operation is called directly to show that it keeps the
  // count from going negative by itself.
  run("call SceneController ResourceShopController But_Res_Minus 0");
  EXPECT_EQ(shop().curr_res_count, 0);
  EXPECT_EQ(text("pop_up_res_shop/panel/t_curr_res_count"), "0");
}

// The opposite of the case above: there the weight ran out first, here the crate limit does.
TEST_F(ResourceShop, PlusStopsAtTheMaterialsCrateLimitOnABigTruck) {
  start();
  open_for("Мебель", "furniture", 14);
  const int most = limit("furniture");
  // One crate above the limit would still fit by weight, so when plus goes off the weight cannot
  // be the reason.
  ASSERT_LE(weight("furniture") * static_cast<float>(most + 1), capacity(14))
      << "the last truck carries more than the limit: the limit bounds first";
  for (int i = 0; i < most; ++i) plus();
  EXPECT_EQ(shop().curr_res_count, most);
  EXPECT_FALSE(plus_pressable());
  EXPECT_EQ(text("pop_up_res_shop/panel/load/t_tonn"), load("furniture", most, 14));
}

// The first crate is allowed whatever its weight; the capacity stops only the ones after it.
TEST_F(ResourceShop, ACrateHeavierThanTheTruckCanStillBeChosenOnce) {
  start();
  auto& cargo = game_part<CargoController>();
  const size_t k = static_cast<size_t>(index("furniture"));
  const float real = cargo.res_tonn.at(k);
  // Three over the capacity makes even a single crate too heavy: on a truck of 5 it would weigh 8.
  cargo.res_tonn[k] = capacity(0) + 3.0f;
  open_for("Мебель", "furniture");
  EXPECT_TRUE(plus_pressable());
  plus();
  EXPECT_EQ(shop().curr_res_count, 1);
  EXPECT_FALSE(plus_pressable());
  cargo.res_tonn[k] = real;
}

// Plots 0 and 2 stand finished, while plot 1, which receives the delivery, does not. Paying with
// money must write a revenue stamp for each of the two finished houses and none for plot 1.
TEST_F(ResourceShop, MoneyPurchaseSavesTheWalletStampsFinishedHousesAndSendsTheTruck) {
  seed([](eng::PrefStore& p) {
    test::store_built_house(p, 0, 0, 1.0f);
    test::store_built_house(p, 2, 1, 2.0f);
    p.set_int("house_0_all_need_res", 1);
    // The open requirement of 99 planks keeps a finished house from gaining a level at start.
    test::store_requirement(p, 0, 0, "Доска", "wood", 0, 99, 0);
    p.set_int("house_2_all_need_res", 1);
    test::store_requirement(p, 2, 0, "Доска", "wood", 0, 99, 0);
  });
  start();
  open_for("Кирпич", "brick");  // plot 1 is not built
  for (int i = 0; i < 5; ++i) plus();
  ASSERT_EQ(shop().curr_res_count, 5) << "five bricks fit on the first truck";
  const float total = 5.0f * money_price("brick");
  // The wallet holds the total and 40 more, so 40 must be left both in memory and in the store.
  GameController::money = total + 40.0f;
  run("call SceneController ResourceShopController But_BuyRes_Money");
  EXPECT_FLOAT_EQ(GameController::money, 40.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("money"), 40.0f);
  EXPECT_EQ(CargoController::load_res_name, "brick");
  EXPECT_EQ(CargoController::load_res_count, 5);
  EXPECT_EQ(CargoController::curr_res_count, 5);
  EXPECT_EQ(CargoController::house_id, 1);
  EXPECT_EQ(CargoController::house_obj.name, shop().building_props.name);
  EXPECT_EQ(CargoController::house_obj.name, "Стройка");
  EXPECT_TRUE(prefs().has("House_Revenue_Save0"));
  EXPECT_TRUE(prefs().has("House_Revenue_Save2"));
  EXPECT_FALSE(prefs().has("House_Revenue_Save1"));
  EXPECT_TRUE(world().find("pop_up_loading"));
  // A road scene loads once the loading screen has faded in.
  EXPECT_TRUE(hv::scene_change_running());
  // A built house sends its own model.
  ResourceShopController::house_id = 2;
  // Filled again because the first purchase left only 40.
  GameController::money = total + 40.0f;
  shop().But_BuyRes_Money();
  // Plot 2 was stored with kind 1, which gives the model's name; the unfinished plot 1 sent the
  // building site instead.
  EXPECT_EQ(CargoController::house_obj.name, "house_kind_1");
}

TEST_F(ResourceShop, MoneyOrRubiesShortOfTheTotalDoNothing) {
  start();
  open_for("Кирпич", "brick");
  for (int i = 0; i < 5; ++i) plus();
  ASSERT_EQ(shop().curr_res_count, 5);
  // Half a coin short and one ruby short, so each button is refused by the smallest step the test
  // uses for its currency.
  const float money = 5.0f * money_price("brick") - 0.5f;
  const float ruby = 5.0f * ruby_price("brick") - 1.0f;
  GameController::money = money;
  GameController::ruby = ruby;
  run("click pop_up_res_shop/panel/but_buy_money\nclick pop_up_res_shop/panel/but_buy_ruby");
  EXPECT_FLOAT_EQ(GameController::money, money);
  EXPECT_FLOAT_EQ(GameController::ruby, ruby);
  // A money purchase stores the wallet, so the missing key shows that none went through.
  EXPECT_FALSE(prefs().has("money"));
  EXPECT_FALSE(world().find("pop_up_loading"));
}

// Plot 0 is finished, and a money purchase would stamp it; paying with rubies must not.
TEST_F(ResourceShop, RubyPurchaseWritesNoStamps) {
  seed([](eng::PrefStore& p) { test::store_built_house(p, 0, 0, 1.0f); });
  start();
  open_for("Кирпич", "brick");
  for (int i = 0; i < 3; ++i) plus();
  GameController::ruby = 3.0f * ruby_price("brick") + 7.0f;
  GameController::money = 7;
  run("click pop_up_res_shop/panel/but_buy_ruby");
  EXPECT_FLOAT_EQ(GameController::ruby, 7.0f);
  EXPECT_FLOAT_EQ(GameController::money, 7.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("ruby"), 7.0f);
  EXPECT_FALSE(prefs().has("House_Revenue_Save0"));
  EXPECT_EQ(CargoController::load_res_count, 3);
}

// The shop's rules at their edges, one row each: a crate that would fill the truck exactly
// still fits, and a wallet of exactly the total pays.
struct EdgeRow {
  const char* name;
  float share;      // one crate of brick as a share of the first truck's capacity
  int presses;      // presses of plus
  bool plus_after;  // plus still pressable after them
  const char* pay;  // "money" or "ruby": paid with exactly the total in the wallet; "": not paid
};
// WithParamInterface adds the table's rows to a fixture that already has the shop's helpers.
class ResourceShopEdge : public ResourceShop, public ::testing::WithParamInterface<EdgeRow> {};

TEST_P(ResourceShopEdge, AtTheEdgeOfTheRule) {
  const EdgeRow& r = GetParam();
  start();
  auto& cargo = game_part<CargoController>();
  // A half and a quarter are exact in binary, so four crates of 0.25 weigh the capacity itself. A
  // share such as 0.1 could round to just above or below it and miss the edge.
  const float crate = capacity(0) * r.share;
  cargo.res_tonn.at(static_cast<size_t>(index("brick"))) = crate;
  // The limit must be strictly greater: four presses need a limit of at least five, or plus could
  // go off because of the limit and not the weight.
  ASSERT_GT(limit("brick"), r.presses) << "the crate limit must not bound first";
  open_for("Кирпич", "brick");
  // Checked before each press, the last included: the crate that fills the truck exactly must
  // still be allowed.
  for (int i = 1; i <= r.presses; ++i) {
    EXPECT_TRUE(plus_pressable()) << "before press " << i;
    plus();
  }
  EXPECT_EQ(shop().curr_res_count, r.presses);
  EXPECT_EQ(plus_pressable(), r.plus_after);
  EXPECT_EQ(text("pop_up_res_shop/panel/load/t_tonn"),
            format_general(crate * static_cast<float>(r.presses)) + "T/" +
                format_general(capacity(0)) + "T");
  // Rows with an empty `pay` test only the weight rule and end here.
  if (!*r.pay) return;
  const bool ruby = std::string(r.pay) == "ruby";
  const float total =
      static_cast<float>(r.presses) * (ruby ? ruby_price("brick") : money_price("brick"));
  (ruby ? GameController::ruby : GameController::money) = total;
  run(std::string("click pop_up_res_shop/panel/but_buy_") + r.pay);
  // Three crates at 20 would put 60 in the wallet, and all of it must go, so a wallet equal to the
  // total is enough.
  EXPECT_FLOAT_EQ(ruby ? GameController::ruby : GameController::money, 0.0f) << "paid in full";
  EXPECT_EQ(CargoController::load_res_count, r.presses);
  // The road loads only after the loading screen, so the change is run to its end before the
  // scene's name is read.
  ASSERT_TRUE(finish_scene_change());
  // With a start position of 0, rfind can match only at the front, so a result of 0 means that the
  // name begins with "Road_".
  EXPECT_EQ(scene().rfind("Road_", 0), 0u) << "the truck left for a road, not " << scene();
}
// Two halves or four quarters fill the truck, so plus goes off. Three quarters leave room for one
// more crate, so plus stays on, and those two rows go on to pay.
INSTANTIATE_TEST_SUITE_P(
    Edges, ResourceShopEdge,
    ::testing::Values(EdgeRow{"half_the_truck_twice", 0.5f, 2, false, ""},
                      EdgeRow{"a_quarter_four_times", 0.25f, 4, false, ""},
                      EdgeRow{"money_exactly_the_total", 0.25f, 3, true, "money"},
                      EdgeRow{"rubies_exactly_the_total", 0.25f, 3, true, "ruby"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceShop, VideoStoresItsPlacementAndTheRewardSendsTheChosenCrates) {
  seed([](eng::PrefStore& p) { test::store_built_house(p, 0, 0, 1.0f); });
  start();
  open_for("Кирпич", "brick");
  plus();
  plus();
  GameController::money = 33;
  // The ad's outcome is given ahead of the click that asks for the ad, and the wait leaves time
  // for the reward to arrive.
  run("ad complete\nclick pop_up_res_shop/panel/but_video\nwait 0.5");
  EXPECT_EQ(prefs().get_string("ads_placement"), "free_resource");
  EXPECT_FLOAT_EQ(GameController::money, 33.0f);
  // Nothing is paid, yet the wallet is stored: it stays at 33 in memory and reads 33 from the
  // store.
  EXPECT_FLOAT_EQ(prefs().get_float("money"), 33.0f);
  EXPECT_EQ(CargoController::load_res_count, 2);
  EXPECT_EQ(CargoController::load_res_name, "brick");
  EXPECT_FALSE(prefs().has("House_Revenue_Save0"));
}

TEST_F(ResourceShop, CloseBringsTheHouseWindowBackWhenItWasOpen) {
  start();
  // The plot gets its requirement rows only when a house is bought, so the test buys one first and
  // then opens the shop from the icon of row 0.
  run("wait 0.5\nclick " + test::site(0) + "but_pop_up_buy_plant\nwait 1");
  GameController::money = 1e6f;
  run("click pop_up_buy_houses/panel/kind_0/but_money\nwait 1");
  run("click " + test::site(0) + "but_pop_up_build_house\nwait 1");
  EXPECT_TRUE(hv::HouseController::pop_up_open);
  run("click pop_up_house_build/panel_build/canvas_build_house/row_0/img_res\nwait 1");
  EXPECT_TRUE(world().find("pop_up_res_shop"));
  // One crate is chosen so that the reset to 0 on closing has something to clear.
  plus();
  run("call SceneController ResourceShopController But_Close_PopUp");
  EXPECT_FALSE(hv::CameraPan::scroll_accept);  // the house window is in front again
  EXPECT_EQ(shop().curr_res_count, 0);
  // The panels slide, so the position is checked only after the wait. The house window's panel
  // must be back at 0 from the left, where it moves while the shop is in front.
  run("wait 1.5");
  EXPECT_FALSE(world().find("pop_up_res_shop"));
  EXPECT_TRUE(world().find("pop_up_house_build"));
  EXPECT_NEAR(must_find("pop_up_house_build/panel_build").local_position().x, 0.0f, 1.0f);
}

// The plot is looked up by a name made from its id, 77 giving "Place_77". When there is none, the
// shop logs the name and goes on, and plus still counts a crate with no row behind it.
TEST_F(ResourceShop, APlotThatIsNotThereOpensAnEmptyShopAndSaysWhy) {
  start();
  ResourceShopController::house_id = 77;
  run("call SceneController ResourceShopController Settings 0");
  EXPECT_TRUE(eng::log_contains("no plot \"Place_77\""));
  run("call SceneController ResourceShopController But_Res_Plus 0");
  EXPECT_EQ(shop().curr_res_count, 1);
}

}  // namespace
