// The house window's two faces: requirement rows, bars and marks, the upgrade face's
// picture, level, rate and collect button, and the close.
#include "core/cargo_controller.h"
#include "core/content.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "support/game_harness.h"
#include "support/saved_records.h"
#include "town/camera_pan.h"
#include "town/house_build_controller.h"
#include "town/house_controller.h"
#include "town/resource_shop_controller.h"

namespace {

using hv::GameController;

const std::string kBuild = "pop_up_house_build/panel_build/canvas_build_house/";
const std::string kUpg = "pop_up_house_build/panel_upg/canvas_upgrade_house/";

class HouseWindow : public test::GameHarness {
 public:
  float fill(const std::string& path) { return must_find<eng::Image>(path).fill; }
  eng::Image& image(const std::string& path) { return must_find<eng::Image>(path); }
};

TEST_F(HouseWindow, ConstructionFaceListsRowsWithCountsMarksAndProgress) {
  seed([](eng::PrefStore& p) {
    std::string k = "house_1_";
    p.set_int(k + "house_buying", 1);
    p.set_int(k + "plant_active", 1);
    p.set_int(k + "buying_house_id", 1);
    p.set_int(k + "all_need_res", 3);
    test::store_requirement(p, 1, 0, "Глина", "clay", 3, 12, 3);
    test::store_requirement(p, 1, 1, "Шлакоблок", "cinder_block", 9, 10, 15);  // more than needed
    test::store_requirement(p, 1, 2, "Камень", "rock", 4, 8, 0);
  });
  start();
  run("wait 0.5\nclick " + test::site(1) + "but_pop_up_build_house\nwait 1");
  hv::HouseController& h = house(1);
  EXPECT_TRUE(hv::HouseController::pop_up_open);
  EXPECT_TRUE(h.super_popUp_open);
  EXPECT_EQ(hv::ResourceShopController::house_id, 1);
  EXPECT_FALSE(hv::CameraPan::scroll_accept);
  EXPECT_EQ(text(kBuild + "t_header_1"), "House");
  EXPECT_EQ(text(kBuild + "t_building_process_1"), "Under construction");
  EXPECT_TRUE(shown(kBuild + "row_2"));
  EXPECT_FALSE(shown(kBuild + "row_3"));
  EXPECT_FALSE(shown("pop_up_house_build/panel_upg/canvas_upgrade_house"));
  // An open row: delivered/required, the plus mark, the icon opens the shop.
  EXPECT_EQ(text(kBuild + "row_0/t_res_count"), "3/12");
  EXPECT_EQ(text(kBuild + "row_0/t_res_name"), "Clay");
  EXPECT_TRUE(shown(kBuild + "row_0/img_res/img_plus"));
  EXPECT_FALSE(shown(kBuild + "row_0/img_res/img_toggle"));
  EXPECT_EQ(image(kBuild + "row_0/img_res").sprite.name, "clay");
  // A met row: the check mark, no count, the delivered count cut to the required one.
  EXPECT_EQ(text(kBuild + "row_1/t_res_count"), "");
  EXPECT_EQ(text(kBuild + "row_1/t_res_name"), "Cinder blocks");
  EXPECT_TRUE(shown(kBuild + "row_1/img_res/img_toggle"));
  EXPECT_FALSE(shown(kBuild + "row_1/img_res/img_plus"));
  EXPECT_FALSE(must_find<eng::Button>(kBuild + "row_1/img_res").interactable);
  EXPECT_EQ(h.curr_res_count[1], 10);
  EXPECT_NEAR(fill(kBuild + "back_building_progress_back/back_building_progress"), 13.0f / 30.0f,
              1e-6f);
  EXPECT_TRUE(eng::log_contains("13 30"));
  // The row's icon opens the resource shop for that row.
  run("click " + kBuild + "row_2/img_res\nwait 1");
  EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Stone");
}

TEST_F(HouseWindow, ATotalOfNothingRequiredShowsAFullBar) {
  start();
  hv::HouseController& h = house(0);
  h.house_buying = true;
  h.all_need_res = 1;
  h.need_res_name = {"Доска"};
  h.need_res_id = {"wood"};
  h.need_res_count = {0};
  h.curr_res_count = {0};
  h.res_id = {0};
  h.But_PopUp_Build_House();
  EXPECT_FLOAT_EQ(fill(kBuild + "back_building_progress_back/back_building_progress"), 1.0f);
}

TEST_F(HouseWindow, UpgradeFaceShowsPictureLevelRateAndCollects) {
  seed([](eng::PrefStore& p) {
    test::store_built_house(p, 2, 5, 3.0f);
    p.set_int("2house_lvl", 4);
    p.set_int("house_2_all_need_res", 3);
    test::store_requirement(p, 2, 0, "Кирпич", "brick", 5, 10, 2);
    test::store_requirement(p, 2, 1, "Плитка", "tile", 13, 6, 9);
    test::store_requirement(p, 2, 2, "Краска", "paint", 15, 8, 0);
    p.set_string("lang", "rus");
  });
  start();
  run("wait 0.5\nclick " + test::site(2) + "but_pop_up_build_house\nwait 1");
  EXPECT_TRUE(shown(kUpg + "house_img_5"));
  EXPECT_FALSE(shown(kUpg + "house_img_0"));
  EXPECT_FALSE(shown("pop_up_house_build/panel_build/canvas_build_house"));
  // As found, a Russian game said "Level 4" and "6/sec", half what the house pays: a rate of
  // 3 pays 40 x 3 every ten seconds.
  EXPECT_EQ(text(kUpg + "t_house_lvl"), "Уровень 4");
  EXPECT_EQ(text(kUpg + "rate/t_revenue_in_sec_in_pop_up"), "12/сек");
  EXPECT_EQ(text(kUpg + "t_building_process_2"), "Для нового уровня")
      << "a finished house is not under construction";
  EXPECT_EQ(text(kUpg + "t_header_2"), "Дом");
  EXPECT_EQ(text(kUpg + "row_upg_1/t_res_name"), "Плитка");
  EXPECT_EQ(text(kUpg + "row_upg_0/t_res_count"), "2/10");
  EXPECT_EQ(text(kUpg + "row_upg_1/t_res_count"), "");
  EXPECT_EQ(house(2).curr_res_count[1], 9);  // kept on this face
  EXPECT_EQ(image(kUpg + "row_upg_1/img_res").sprite.name, "tile");
  EXPECT_NEAR(fill(kUpg + "back_building_progress_upg_back/back_building_progress_upg"),
              11.0f / 24.0f, 1e-6f);
  // The window's bar moves with the plot's while it is open.
  run("wait 3");
  EXPECT_NEAR(fill(kUpg + "earned/bar_back/img_back_revenue_in_pop_up"),
              fill(test::site(2) + "but_money_give/bar/img_back_revenue"), 1e-5f);
  EXPECT_TRUE(eng::log_contains("Plus"));
  house(2).revenue = 25;
  GameController::money = 0;
  run("click " + kUpg + "earned/but_money_give_in_pop_up");
  EXPECT_FLOAT_EQ(GameController::money, 25.0f);
  EXPECT_EQ(text(kUpg + "earned/t_revenue_in_pop_up"), "0");
}

TEST_F(HouseWindow, VipPlotShowsItsOwnPicture) {
  start();
  run("wait 0.2");
  house(34).But_PopUp_Build_House();
  // The VIP plots' pictures follow one per house kind, in the order of the VIP plots.
  const int picture = static_cast<int>(hv::content().house_kinds.size()) + hv::vip_plot_index(34);
  EXPECT_TRUE(shown(kUpg + "house_img_" + std::to_string(picture)));
  EXPECT_FALSE(shown(kUpg + "house_img_4"));
}

TEST_F(HouseWindow, CloseRemovesEveryCollectListenerAndLeavesTheOpenFlag) {
  seed([](eng::PrefStore& p) {
    test::store_built_house(p, 0, 0, 1.0f);
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Доска", "wood", 0, 10, 0);
  });
  start();
  run("wait 0.5");
  hv::HouseController& h = house(0);
  h.But_PopUp_Build_House();
  h.But_PopUp_Build_House();  // twice without closing: two listeners
  run("wait 1");
  h.revenue = 8;
  GameController::money = 0;
  run("click " + kUpg + "earned/but_money_give_in_pop_up");
  EXPECT_FLOAT_EQ(GameController::money, 8.0f);  // the second listener finds nothing left
  run("call SceneController HouseBuildController But_Close_PopUp");
  EXPECT_TRUE(hv::CameraPan::scroll_accept);
  EXPECT_FALSE(h.super_popUp_open);
  // Closed for good: the resource shop's close must not bring the window back.
  EXPECT_FALSE(hv::HouseController::pop_up_open);
  h.revenue = 5;
  must_find<eng::Button>(kUpg + "earned/but_money_give_in_pop_up").click();
  EXPECT_FLOAT_EQ(GameController::money, 8.0f);
  run("wait 1");
  EXPECT_FALSE(shown("pop_up_house_build"));
}

}  // namespace

namespace {

// The destination model at a road's finish, made from the delivery record.
TEST_F(HouseWindow, RoadFinishShowsTheSiteAtFullSizeAndAHouseSmaller) {
  start();
  for (auto [tmpl, scale] : {std::pair{"Стройка", 1.0f}, {"house_kind_3", 0.7f}}) {
    hv::CargoController::house_obj = eng::TemplateRef{tmpl};
    eng::Object* finish = world().create("finish");
    eng::Object* pos = world().create("house_pos");
    pos->set_world_position({5, 0, 9});
    eng::Component* c = finish->add_by_type_name("HouseCreate");
    ASSERT_NE(c, nullptr);
    std::string err = c->type()
                          ->field("house_pos")
                          ->read(c, eng::Json{{"ref", "house_pos"}}, eng::runtime_load_context());
    ASSERT_EQ(err, "");
    world().wake_tree(*finish);
    run("frames 1");
    eng::Object* model = world().find(std::string(tmpl) + "(Clone)");
    ASSERT_NE(model, nullptr) << tmpl;
    EXPECT_FLOAT_EQ(model->local_scale().x, scale);
    EXPECT_EQ(model->world_position(), glm::vec3(5, 0, 9));
    world().destroy(model);
    world().destroy(finish);
    world().destroy(pos);
    run("frames 1");
  }
}

}  // namespace

namespace {

// The window's "buy materials": the resource shop on the first material the house lacks,
// and back to the window when the shop closes.
TEST_F(HouseWindow, BuyMaterialsOpensTheShopOnTheFirstMaterialStillMissing) {
  struct Case {
    const char* face;
    bool built;
  };
  for (Case c : {Case{"construction", false}, Case{"upgrade", true}}) {
    SCOPED_TRACE(c.face);
    seed([&](eng::PrefStore& p) {
      p.set_int("tutorial_complite", 1);
      test::store_built_house(p, 1, 1, 2.0f);
      p.set_int("house_1_house_build", c.built ? 1 : 0);
      p.set_int("house_1_all_need_res", 3);
      test::store_requirement(p, 1, 0, "Глина", "clay", 3, 12, 12);  // met
      test::store_requirement(p, 1, 1, "Камень", "rock", 4, 8, 2);
      test::store_requirement(p, 1, 2, "Кирпич", "brick", 5, 8, 0);
    });
    start();
    const std::string face = c.built ? kUpg : kBuild;
    run("wait 0.5\nclick " + test::site(1) + "but_pop_up_build_house\nwait 1");
    EXPECT_EQ(text(face + "but_shop/t_buy_materials"), "Buy materials");
    run("click " + face + "but_shop\nwait 1.2");
    EXPECT_FALSE(shown("pop_up_house_build"));
    EXPECT_TRUE(shown("pop_up_res_shop"));
    EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Stone");
    EXPECT_EQ(image("pop_up_res_shop/panel/img_res").sprite.name, "rock");
    EXPECT_EQ(text("pop_up_res_shop/panel/t_curr_res_count"), "0");
    // The shop sells for this house: a crate more, and the purchase is pressable.
    run("click pop_up_res_shop/panel/but_plus\nframes 1");
    EXPECT_EQ(text("pop_up_res_shop/panel/t_curr_res_count"), "1");
    EXPECT_EQ(hv::ResourceShopController::house_id, 1);
    run("click pop_up_res_shop/panel/but_close\nwait 1.5");
    EXPECT_TRUE(shown("pop_up_house_build")) << "the house window is back in front";
    EXPECT_FALSE(shown("pop_up_res_shop"));
    stop();
  }
}

TEST_F(HouseWindow, BuyMaterialsReadsInRussianToo) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_complite", 1);
    test::store_built_house(p, 1, 1, 2.0f);
    p.set_int("house_1_house_build", 0);
    p.set_int("house_1_all_need_res", 1);
    test::store_requirement(p, 1, 0, "Камень", "rock", 4, 8, 2);
  });
  start({.lang = "rus"});
  run("wait 0.5\nclick " + test::site(1) + "but_pop_up_build_house\nwait 1");
  EXPECT_EQ(text(kBuild + "but_shop/t_buy_materials"), "Купить материалы");
  run("click " + kBuild + "but_shop\nwait 1.2");
  EXPECT_EQ(text("pop_up_res_shop/panel/t_res_name"), "Камень");
}

}  // namespace
