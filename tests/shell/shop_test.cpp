// The shop window through the driver: its pages and tab slides, the wallet and the
// captions, the two video offers, and the money page that shortfalls elsewhere open.
#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/scene/json.h"
#include "engine/time/tween.h"
#include "shell/pop_up_shop.h"
#include "shell_scenes.h"

namespace {

const char* kShop = R"({"template": "shop_popup", "name": "Shop PopUp"})";

class ShopTest : public test::GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    shell_test::use_shell_data(*this);
    shell_test::write_scene(*this, "Map", {kShop, R"({"name": "mover"})"});
    shell_test::write_scene(*this, "Garage", {kShop});
    start({.lang = "rus", .intro = true});
    frames(2);
  }
  hv::PopUpShop* shop() { return &must_find<hv::PopUpShop>("Shop PopUp"); }
  float tab_x(const char* tab) {
    return must_find(std::string("Shop PopUp/gl_canvas/tabs/") + tab).world_position().x;
  }
  // Which page shows, and where the three tabs stand (world x).
  void expect_page(const char* page, float special_x, float money_x, float cars_x) {
    for (const char* p : {"special", "money", "cars"})
      EXPECT_EQ(shown(std::string("Shop PopUp/gl_canvas/") + p), std::string(p) == page) << p;
    EXPECT_NEAR(tab_x("special_but"), special_x, 0.01f);
    EXPECT_NEAR(tab_x("money_but"), money_x, 0.01f);
    EXPECT_NEAR(tab_x("cars_but"), cars_x, 0.01f);
  }
};

TEST_F(ShopTest, OpensOnTheSpecialPageAndTheTabsSlide) {
  EXPECT_FALSE(shown("Shop PopUp/gl_canvas"));
  EXPECT_TRUE(must_find("Shop PopUp/gl_canvas/special").active_self());
  EXPECT_FALSE(must_find("Shop PopUp/gl_canvas/money").active_self())
      << "the scene start shows only special";
  EXPECT_FALSE(must_find("Shop PopUp/gl_canvas/cars").active_self());
  ASSERT_TRUE(run("click \"Shop PopUp/but_open\"")) << printed();
  EXPECT_TRUE(shop()->is_open());
  expect_page("special", 120, 60, 60);
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/tabs/cars_but\"")) << printed();
  EXPECT_TRUE(shown("Shop PopUp/gl_canvas/cars")) << "the page changes at once";
  frames(5);
  // Mid-slide: the chosen tab is on its way out, the old one on its way back.
  EXPECT_GT(tab_x("cars_but"), 60.0f);
  EXPECT_LT(tab_x("cars_but"), 120.0f);
  EXPECT_LT(tab_x("special_but"), 120.0f);
  seconds(shop()->but_tween_speed + 0.05f);
  expect_page("cars", 60, 60, 120);
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/tabs/money_but\""));
  // Switched again before the slide ends: the newest choice decides where tabs end.
  frames(3);
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/tabs/special_but\""));
  seconds(shop()->but_tween_speed + 0.05f);
  expect_page("special", 120, 60, 60);
  // Only x moves.
  EXPECT_NEAR(must_find("Shop PopUp/gl_canvas/tabs/special_but").local_position().y, 150.0f, 0.01f);
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/but_close\""));
  EXPECT_FALSE(shown("Shop PopUp/gl_canvas")) << "closed at once";
  EXPECT_FALSE(shop()->is_open());
}

TEST_F(ShopTest, AShortfallOpensTheMoneyPage) {
  // As the garage's upgrades and the territories call it.
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Money"));
  EXPECT_TRUE(shown("Shop PopUp/gl_canvas/money"));
  seconds(shop()->but_tween_speed + 0.05f);
  expect_page("money", 60, 120, 60);
  // Opening again always starts on the special page.
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop ClosedShop"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  expect_page("special", 120, 60, 60);
}

// The special tab stops the shop's own motions only: a motion elsewhere (a window closing
// under the shop, whose end hides it) runs on to its end.
TEST_F(ShopTest, TheSpecialTabStopsOnlyTheShopsOwnMotions) {
  eng::Object* mover = &must_find("mover");
  bool ended = false;
  eng::TweenHandle h =
      eng::tween_local_position(*mover, {100, 0, 0}, 0.5f).on_complete([&] { ended = true; });
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  eng::Object* badge = &must_find("Shop PopUp/gl_canvas/badge");
  eng::TweenHandle own = eng::tween_local_position(*badge, {5, 5, 0}, 5.0f);
  frames(2);
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Money"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Special"));
  EXPECT_TRUE(h.running()) << "a motion outside the shop goes on";
  EXPECT_FALSE(own.running()) << "the shop's own motion stops";
  frames(40);
  EXPECT_TRUE(ended);
  EXPECT_EQ(mover->local_position().x, 100.0f);
}

TEST_F(ShopTest, WalletInWholeUnitsAndCaptionsInTheLanguageInForce) {
  hv::GameController::money = 99.9f;
  hv::GameController::ruby = 0.5f;
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/wallet/money_box/t_money\""), "99");
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/wallet/ruby_box/t_ruby\""), "0");
  hv::Localisation* loc = hv::game_component<hv::Localisation>();
  ASSERT_TRUE(loc);
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/tabs/special_but/t_special\""), loc->rus_special);
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/tabs/money_but/t_money_name\""), loc->rus_money);
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/tabs/cars_but/t_cars\""), loc->rus_cars);
  hv::GameController::money = -3.7f;
  eng::prefs().set_string("lang", "eng");
  loc->ChangeLang();
  frames(1);
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/wallet/money_box/t_money\""), "-3");
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/tabs/special_but/t_special\""), loc->eng_special);
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/tabs/cars_but/t_cars\""), loc->eng_cars);
}

TEST_F(ShopTest, VideoOffersPayTwoHundredMoneyAndTenRubies) {
  ASSERT_TRUE(run("ad complete"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Money"));
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/money/offer_money/but_video\"")) << printed();
  EXPECT_EQ(eng::prefs().get_string("ads_placement"), "10_money");
  frames(2);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
  // The coins fly from the middle of the screen to the shop's wallet, which counts up as
  // they land.
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/wallet/money_box/t_money\""), "0");
  seconds(1.5f);
  EXPECT_EQ(value("text \"Shop PopUp/gl_canvas/wallet/money_box/t_money\""), "200");
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/money/offer_ruby/but_video\""));
  EXPECT_EQ(eng::prefs().get_string("ads_placement"), "10_ruby");
  frames(2);
  EXPECT_FLOAT_EQ(hv::GameController::ruby, 20.0f);
  // The special page's offer is the ruby one.
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Special"));
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/special/banner/but_video\""));
  frames(2);
  EXPECT_FLOAT_EQ(hv::GameController::ruby, 30.0f);
  // Two presses before the first reward: both rewards follow the last placement.
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Money_Ads"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Ruby_Ads"));
  frames(2);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
  EXPECT_FLOAT_EQ(hv::GameController::ruby, 50.0f);
  // A video closed early pays nothing.
  ASSERT_TRUE(run("ad close"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Money_Ads"));
  frames(2);
  EXPECT_FLOAT_EQ(hv::GameController::money, 200.0f);
}

TEST_F(ShopTest, TheTrucksPageLeadsToTheGarage) {
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/tabs/cars_but\""));
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/cars/but_garage\"")) << printed();
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(value("scene"), "Garage");
  // In the garage itself the button only closes the window.
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop But_Cars"));
  ASSERT_TRUE(run("click \"Shop PopUp/gl_canvas/cars/but_garage\""));
  frames(2);
  EXPECT_EQ(value("scene"), "Garage");
  EXPECT_FALSE(shown("Shop PopUp/gl_canvas"));
}

}  // namespace
