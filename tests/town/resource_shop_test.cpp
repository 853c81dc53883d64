// The resource shop: crate counts bounded by capacity and crate limit, the three ways
// to pay, and the delivery it sends onto the road.
#include "core/car_charasteristic.h"
#include "core/cargo_controller.h"
#include "town/resource_shop_controller.h"
#include "town_fixture.h"

namespace {

using hv::CargoController;
using hv::GameController;
using hv::ResourceShopController;

class ResourceShop : public TownTest {
 public:
  // Opens the shop on plot 1 for one requirement of material `code`.
  void open_for(const char* name, const char* code, int truck = 0) {
    hv::HouseController& h = house(1);
    h.need_res_name = {"Доска", name};
    h.need_res_id = {"wood", code};
    h.need_res_count = {5, 5};
    h.curr_res_count = {0, 0};
    h.res_id = {0, 0};
    h.all_need_res = 2;
    GameController::active_car_id = truck;
    ResourceShopController::house_id = 1;
    run("call SceneController ResourceShopController Settings 1\nwait 1");
  }
  ResourceShopController& shop() {
    return *world().find("SceneController")->get<ResourceShopController>();
  }
  bool plus_pressable() { return shop().but_plus->interactable; }
  bool minus_pressable() { return shop().but_minus->interactable; }
  std::string text(const std::string& path) {
    eng::Object* o = world().find_any(path);
    return o && o->get<eng::Text>() ? o->get<eng::Text>()->text : "<none>";
  }
  void plus() { run("click pop_up_res_shop/panel/but_plus"); }
  void minus() { run("click pop_up_res_shop/panel/but_minus"); }
};

TEST_F(ResourceShop, OpensForTheRowWithItsNameIconPricesAndTheTrucksCapacity) {
  start();
  open_for("Мебель", "furniture");
  EXPECT_TRUE(world().find("pop_up_res_shop"));
  EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Furniture");
  EXPECT_EQ(world().find("pop_up_res_shop/panel/img_res")->get<eng::Image>()->sprite.name,
            "furniture");
  EXPECT_EQ(text("pop_up_res_shop/panel/unit_money/t_money_price"), "120");
  EXPECT_EQ(text("pop_up_res_shop/panel/unit_ruby/t_ruby_price"), "6");
  EXPECT_EQ(text("pop_up_res_shop/panel/load/t_tonn"), "0T/2T");
  EXPECT_EQ(text("pop_up_res_shop/panel/t_curr_res_count"), "0");
  EXPECT_EQ(text("pop_up_res_shop/panel/t_resource"), "Materials");
  EXPECT_FALSE(minus_pressable());
  EXPECT_TRUE(plus_pressable());
  // With nothing chosen the money and ruby buttons are not pressable; the video button is.
  EXPECT_FALSE(shop().but_buy_money->interactable);
  EXPECT_FALSE(shop().but_buy_ruby->interactable);
  // The house window's panels slid out to the left, the shop's panel in.
  EXPECT_NEAR(world().find_any("pop_up_house_build/panel_build")->local_position().x, -1800.0f,
              1.0f);
  EXPECT_NEAR(world().find("pop_up_res_shop/panel")->local_position().x, 0.0f, 1.0f);
  // A name key outside the table shows as it stands; an unknown code keeps the material.
  hv::HouseController& h = house(1);
  h.need_res_name[1] = "Доска ";
  h.need_res_id[1] = "plank";
  run("call SceneController ResourceShopController Settings 1");
  EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Доска ");
  EXPECT_EQ(shop().curr_res_count, 0);
  run("get SceneController ResourceShopController curr_res_max");
  EXPECT_NE(out_.str().find("\"value\":3"), std::string::npos) << out_.str();
}

// Furniture weighs 0.8 t a crate; the first truck carries 2 t.
TEST_F(ResourceShop, PlusStopsAtTheCapacityAndMinusGivesItBack) {
  start();
  open_for("Мебель", "furniture");
  plus();
  EXPECT_EQ(shop().curr_res_count, 1);
  EXPECT_TRUE(plus_pressable());
  EXPECT_TRUE(minus_pressable());
  EXPECT_EQ(text("pop_up_res_shop/panel/load/t_tonn"), "0.8T/2T");
  EXPECT_EQ(text("pop_up_res_shop/panel/but_buy_money/t_final_money_price"), "120");
  plus();  // 1.6 t; a third crate would weigh 2.4 t
  EXPECT_EQ(shop().curr_res_count, 2);
  EXPECT_FALSE(plus_pressable());
  EXPECT_EQ(text("pop_up_res_shop/panel/but_buy_ruby/t_final_ruby_price"), "12");
  minus();  // 0.8 t is below the capacity
  EXPECT_EQ(shop().curr_res_count, 1);
  EXPECT_TRUE(plus_pressable());
  EXPECT_TRUE(minus_pressable());
  minus();
  EXPECT_EQ(shop().curr_res_count, 0);
  EXPECT_FALSE(minus_pressable());
  run("call SceneController ResourceShopController But_Res_Minus 0");
  EXPECT_EQ(shop().curr_res_count, 0);
  EXPECT_EQ(text("pop_up_res_shop/panel/t_curr_res_count"), "0");
}

TEST_F(ResourceShop, PlusStopsAtTheMaterialsCrateLimitOnABigTruck) {
  start();
  open_for("Мебель", "furniture", 14);  // 12 t: the limit of 3 crates bounds first
  for (int i = 0; i < 3; ++i) plus();
  EXPECT_EQ(shop().curr_res_count, 3);
  EXPECT_FALSE(plus_pressable());
  EXPECT_EQ(text("pop_up_res_shop/panel/load/t_tonn"), "2.4T/12T");
}

TEST_F(ResourceShop, ACrateHeavierThanTheTruckCanStillBeChosenOnce) {
  start();
  auto* cargo = hv::game_component<CargoController>();
  cargo->res_tonn[10] = 5.0f;
  open_for("Мебель", "furniture");
  EXPECT_TRUE(plus_pressable());
  plus();
  EXPECT_EQ(shop().curr_res_count, 1);
  EXPECT_FALSE(plus_pressable());
  cargo->res_tonn[10] = 0.8f;
}

TEST_F(ResourceShop, MoneyPurchaseSavesTheWalletStampsFinishedHousesAndSendsTheTruck) {
  prepare([](eng::PrefStore& p) {
    store_built_house(p, 0, 0, 1.0f);
    store_built_house(p, 2, 1, 2.0f);
    p.set_int("house_0_all_need_res", 1);
    store_requirement(p, 0, 0, "Доска", "wood", 0, 99, 0);
    p.set_int("house_2_all_need_res", 1);
    store_requirement(p, 2, 0, "Доска", "wood", 0, 99, 0);
  });
  start();
  open_for("Кирпич", "brick");  // 12 coins a crate, plot 1 is not built
  for (int i = 0; i < 5; ++i) plus();
  GameController::money = 100;
  run("call SceneController ResourceShopController But_BuyRes_Money");  // 60 is within 100
  EXPECT_FLOAT_EQ(GameController::money, 40.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("money"), 40.0f);
  EXPECT_EQ(CargoController::load_res_name, "brick");
  EXPECT_EQ(CargoController::load_res_count, 5);
  EXPECT_EQ(CargoController::curr_res_count, 5);
  EXPECT_EQ(CargoController::house_id, 1);
  EXPECT_EQ(CargoController::house_obj.name, "Стройка");
  EXPECT_TRUE(prefs().has("House_Revenue_Save0"));
  EXPECT_TRUE(prefs().has("House_Revenue_Save2"));
  EXPECT_FALSE(prefs().has("House_Revenue_Save1"));
  EXPECT_TRUE(world().find("pop_up_loading"));
  EXPECT_TRUE(world().scene_change_pending());  // a road scene loads at the end of the frame
  // A built house sends its own model.
  ResourceShopController::house_id = 2;
  GameController::money = 100;
  shop().But_BuyRes_Money();
  EXPECT_EQ(CargoController::house_obj.name, "house_kind_1");
}

TEST_F(ResourceShop, MoneyOrRubiesShortOfTheTotalDoNothing) {
  start();
  open_for("Кирпич", "brick");
  for (int i = 0; i < 5; ++i) plus();
  GameController::money = 59.5f;
  GameController::ruby = 4.0f;  // the total is 5 rubies
  run("click pop_up_res_shop/panel/but_buy_money\nclick pop_up_res_shop/panel/but_buy_ruby");
  EXPECT_FLOAT_EQ(GameController::money, 59.5f);
  EXPECT_FLOAT_EQ(GameController::ruby, 4.0f);
  EXPECT_FALSE(prefs().has("money"));
  EXPECT_FALSE(world().find("pop_up_loading"));
}

TEST_F(ResourceShop, RubyPurchaseWritesNoStamps) {
  prepare([](eng::PrefStore& p) { store_built_house(p, 0, 0, 1.0f); });
  start();
  open_for("Кирпич", "brick");
  for (int i = 0; i < 3; ++i) plus();
  GameController::ruby = 10;
  GameController::money = 7;
  run("click pop_up_res_shop/panel/but_buy_ruby");
  EXPECT_FLOAT_EQ(GameController::ruby, 7.0f);
  EXPECT_FLOAT_EQ(GameController::money, 7.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("ruby"), 7.0f);
  EXPECT_FALSE(prefs().has("House_Revenue_Save0"));
  EXPECT_EQ(CargoController::load_res_count, 3);
}

TEST_F(ResourceShop, VideoStoresItsPlacementAndTheRewardSendsTheChosenCrates) {
  prepare([](eng::PrefStore& p) { store_built_house(p, 0, 0, 1.0f); });
  start();
  open_for("Кирпич", "brick");
  plus();
  plus();
  GameController::money = 33;
  run("ad complete\nclick pop_up_res_shop/panel/but_video\nwait 0.5");
  EXPECT_EQ(prefs().get_string("ads_placement"), "free_resource");
  EXPECT_FLOAT_EQ(GameController::money, 33.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("money"), 33.0f);
  EXPECT_EQ(CargoController::load_res_count, 2);
  EXPECT_EQ(CargoController::load_res_name, "brick");
  EXPECT_FALSE(prefs().has("House_Revenue_Save0"));
}

TEST_F(ResourceShop, CloseBringsTheHouseWindowBackWhenItWasOpen) {
  start();
  run("wait 0.5\nclick " + site(0) + "but_pop_up_buy_plant\nwait 1");
  GameController::money = 1e6f;
  run("click pop_up_buy_houses/panel/kind_0/but_money\nwait 1");
  run("click " + site(0) + "but_pop_up_build_house\nwait 1");
  EXPECT_TRUE(hv::HouseController::pop_up_open);
  run("click pop_up_house_build/panel_build/canvas_build_house/row_0/img_res\nwait 1");
  EXPECT_TRUE(world().find("pop_up_res_shop"));
  plus();
  run("call SceneController ResourceShopController But_Close_PopUp");
  EXPECT_FALSE(hv::CameraPan::scroll_accept);  // the house window is in front again
  EXPECT_EQ(shop().curr_res_count, 0);
  run("wait 1.5");
  EXPECT_FALSE(world().find("pop_up_res_shop"));
  EXPECT_TRUE(world().find("pop_up_house_build"));
  EXPECT_NEAR(world().find("pop_up_house_build/panel_build")->local_position().x, 0.0f, 1.0f);
}

TEST_F(ResourceShop, APlotThatIsNotThereOpensAnEmptyShopAndSaysWhy) {
  start();
  ResourceShopController::house_id = 77;
  run("call SceneController ResourceShopController Settings 0");
  EXPECT_TRUE(eng::log_contains("no plot \"Place_77\""));
  run("call SceneController ResourceShopController But_Res_Plus 0");
  EXPECT_EQ(shop().curr_res_count, 1);
}

}  // namespace
