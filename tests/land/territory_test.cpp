// Territories: the purchase and its clock, the ticks that open the land, the catch-up of
// the time away at the next load, the ruby skip and the one popup shared by all.
#include "core/shown_text.h"
#include "land_scene.h"

namespace land_test {
namespace {

using hv::GameController;

const std::string kBuyOne = quoted(kOne + "/land_canvas/but_buy");
const std::string kSkipOne = quoted(kOne + "/land_canvas/but_skip");
const std::string kSkipTwo = quoted(kTwo + "/land_canvas/but_skip");

struct ClockCase {
  float minutes;
  const char* first;  // the clock just after the purchase
};
class PurchaseClock : public LandTest, public ::testing::WithParamInterface<ClockCase> {};

// The clock starts at the clearing time minus one second, and the land opens when
// time x 60 ticks have passed; the popup opened by the purchase closes with it.
TEST_P(PurchaseClock, StartsOneSecondShortAndOpensAfterTheWholeTime) {
  write_town({1000, GetParam().minutes, 20});
  seed_player(1500, 10);
  start();
  hv::TerritoryController& t = land(1);
  const float left = 1500.0f - t.price;
  EXPECT_EQ(text(kOne + "/land_canvas/but_buy/t_price"), hv::format_general(t.price));
  run("click " + kBuyOne + "\nwait 0.5");
  EXPECT_FLOAT_EQ(GameController::money, left);
  EXPECT_FLOAT_EQ(prefs().get_float("money"), left) << "the purchase saves the wallet";
  EXPECT_TRUE(t.timer_active);
  EXPECT_FALSE(shown(kOne + "/land_canvas/but_buy"));
  EXPECT_TRUE(shown(kOne + "/land_canvas/but_skip"));
  EXPECT_EQ(text(kOne + "/land_canvas/but_skip/t_time"), GetParam().first);
  // The purchase opens the popup, bound to this territory.
  EXPECT_TRUE(shown("territory_pop_up"));
  EXPECT_TRUE(t.popUp_open);
  EXPECT_TRUE(clear().popUpOpen);
  EXPECT_EQ(clear().active_territory.get(), world().find_any(kOne));
  EXPECT_EQ(text(kPop + "t_pop_up_time"), GetParam().first);
  EXPECT_EQ(text(kPop + "t_header"), "Clearing the land");
  EXPECT_EQ(text(kPop + "but_reward/t_ruby_price"), std::to_string(t.ruby_price));
  // Stored at once, under the territory's keys.
  EXPECT_EQ(prefs().get_int("territory1active"), 1);
  EXPECT_EQ(prefs().get_int("territory_1buyed"), 0);
  EXPECT_FLOAT_EQ(prefs().get_float("time_start1"), GetParam().minutes * 60);
  EXPECT_TRUE(eng::parse_stamp(prefs().get_string("territory1LastSession")).has_value());

  // The half second already waited held no tick; count the rest one by one.
  int total = static_cast<int>(GetParam().minutes * 60);
  ticks(total - 1);
  frames(1);  // texts are written in the frame step, before that frame's tick
  EXPECT_FALSE(t.buyed);
  EXPECT_EQ(text(kOne + "/land_canvas/but_skip/t_time"), "00:00:00");
  float fill = must_find<eng::Image>(kPop + "bar_back/img_progress_bar").fill;
  EXPECT_NEAR(fill, (total - 1.0f) / total, 1e-6f);
  EXPECT_FALSE(shown(kOne + "/Place_5"));
  EXPECT_TRUE(shown(kOne + "/decor"));
  ticks(1);
  EXPECT_TRUE(t.buyed);
  EXPECT_TRUE(shown(kOne + "/Place_5"));
  EXPECT_TRUE(shown(kOne + "/Place_6"));
  EXPECT_FALSE(shown(kOne + "/decor"));
  EXPECT_FALSE(shown(kOne + "/land_canvas/but_skip"));
  EXPECT_FALSE(t.popUp_open);
  EXPECT_FALSE(clear().popUpOpen);
  ticks(1);
  EXPECT_FALSE(shown("territory_pop_up")) << "closed with the opening";
  EXPECT_EQ(prefs().get_int("territory_1buyed"), 1);
  EXPECT_EQ(prefs().get_int("territory1active"), 0);
  // Open land stays open, with no clock running, at the next start.
  start();
  EXPECT_TRUE(land(1).buyed);
  EXPECT_FALSE(land(1).timer_active);
  EXPECT_TRUE(shown(kOne + "/Place_5"));
  EXPECT_FALSE(shown(kOne + "/land_canvas/but_skip"));
}
INSTANTIATE_TEST_SUITE_P(Minutes, PurchaseClock,
                         ::testing::Values(ClockCase{90, "01:29:59"}, ClockCase{120, "01:59:59"},
                                           ClockCase{30, "00:29:59"}, ClockCase{1, "00:00:59"}),
                         [](const auto& info) { return std::to_string(int(info.param.minutes)); });

TEST_F(LandTest, TooFewCoinsOpenTheShopOnItsMoneyPageAndLeaveTheLand) {
  seed_player(999, 10);
  start();
  run("click " + kBuyOne + "\nwait 0.5");
  EXPECT_TRUE(shown("Shop PopUp/window"));
  EXPECT_TRUE(shown("Shop PopUp/window/money"));
  EXPECT_FALSE(shown("Shop PopUp/window/special"));
  EXPECT_FLOAT_EQ(GameController::money, 999.0f);
  EXPECT_FALSE(land(1).timer_active);
  EXPECT_TRUE(shown(kOne + "/land_canvas/but_buy"));
  EXPECT_FALSE(shown("territory_pop_up"));
  EXPECT_FALSE(prefs().has("h1"));
}

TEST_F(LandTest, DuringTheTutorialNoLandIsForSale) {
  start();
  EXPECT_FALSE(shown(kOne + "/land_canvas/but_buy"));
  EXPECT_FALSE(shown(kOne + "/land_canvas/but_skip"));
  EXPECT_TRUE(shown(kOne + "/decor"));
  EXPECT_FALSE(shown(kOne + "/Place_5"));
  EXPECT_EQ(text(kTwo + "/land_canvas/but_buy/t_price"), hv::format_general(land(2).price));
  stop();
  seed_player(0, 10);
  start();
  EXPECT_TRUE(shown(kOne + "/land_canvas/but_buy"));
  EXPECT_TRUE(shown(kTwo + "/land_canvas/but_buy"));
}

TEST_F(LandTest, BuyingTwiceChargesOnceAndRunsOneClock) {
  seed_player(5000, 10);
  start();
  run("call " + quoted(kOne) + " TerritoryController But_Buy\ncall " + quoted(kOne) +
      " TerritoryController But_Buy");
  EXPECT_FLOAT_EQ(GameController::money, 5000.0f - land(1).price);
  ticks(10);
  frames(1);
  EXPECT_EQ(text(kOne + "/land_canvas/but_skip/t_time"), "01:29:49") << "one tick a second";
}

// ---- the catch-up at load ------------------------------------------------------------

struct CatchUpCase {
  const char* name;
  int h, m, s;        // the clock saved with the stamp
  double away;        // seconds the game stayed closed
  const char* stamp;  // a stored stamp of another form, or nullptr for a real one
  int lh, lm, ls;     // the fields after the load
  int th, tm, ts;     // the fields after the first tick
  bool opens_at_load;
  float done_after_tick = 101;  // time_now (100 saved) after the load and the first tick
};
class CatchUp : public LandTest, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(CatchUp, TakesTheWholeTimeAwayOffTheClock) {
  const CatchUpCase& c = GetParam();
  align_to_second();
  seed([&](eng::PrefStore& p) {
    p.set_int("tutorial_complite", 1);
    p.set_int("territory_1buyed", 0);
    p.set_int("h1", c.h);
    p.set_int("m1", c.m);
    p.set_int("s1", c.s);
    p.set_float("time_now1", 100);
    p.set_float("time_start1", 5400);
    p.set_int("territory1active", 1);
    p.set_string("territory1LastSession", c.stamp ? c.stamp : eng::format_stamp(eng::clock_now()));
  });
  eng::clock_advance(c.away);
  start();
  hv::TerritoryController& t = land(1);
  EXPECT_EQ(t.buyed, c.opens_at_load);
  if (c.opens_at_load) {
    EXPECT_TRUE(shown(kOne + "/Place_5"));
    EXPECT_FALSE(shown(kOne + "/decor"));
    EXPECT_FALSE(shown(kOne + "/land_canvas/but_skip"));
    EXPECT_EQ(prefs().get_int("territory_1buyed"), 1);
    EXPECT_EQ(prefs().get_int("territory1active"), 0);
    return;
  }
  EXPECT_EQ((std::vector<int>{t.h, t.m, t.s}), (std::vector<int>{c.lh, c.lm, c.ls}));
  EXPECT_TRUE(t.timer_active);
  EXPECT_TRUE(shown(kOne + "/land_canvas/but_skip"));
  EXPECT_FALSE(shown(kOne + "/Place_5"));
  // The load stores the caught-up clock with a new stamp.
  EXPECT_EQ(prefs().get_int("m1"), c.lm);
  ticks(1);
  EXPECT_EQ((std::vector<int>{t.h, t.m, t.s}), (std::vector<int>{c.th, c.tm, c.ts}));
  EXPECT_FLOAT_EQ(t.time_now, c.done_after_tick) << "the clearing done grows with the time away";
}
INSTANTIATE_TEST_SUITE_P(
    Away, CatchUp,
    ::testing::Values(
        // As found: 01:10:20 left for 30 min 40 s showed 00:59:59, not 00:39:40.
        CatchUpCase{"m30s40", 1, 10, 20, 30 * 60 + 40, nullptr, 0, 39, 40, 0, 39, 39, false, 1941},
        CatchUpCase{"borrow_a_minute", 1, 0, 0, 1, nullptr, 0, 59, 59, 0, 59, 58, false, 102},
        CatchUpCase{"h4_of_h5", 5, 0, 0, 4 * 3600, nullptr, 1, 0, 0, 0, 59, 59, false, 5401},
        // Whole days count too: 25 hours away open a clearing of five.
        CatchUpCase{"h25", 5, 0, 0, 25 * 3600, nullptr, 0, 0, 0, 0, 0, 0, true},
        CatchUpCase{"h1_on_m30", 0, 30, 0, 3600, nullptr, 0, 0, 0, 0, 0, 0, true},
        // Down to 00:00:00 at the load: the next tick opens the land.
        CatchUpCase{"to_the_second", 0, 10, 0, 600, nullptr, 0, 0, 0, -1, 59, 59, false, 701},
        CatchUpCase{"clock_moved_back", 1, 10, 20, -3600, nullptr, 1, 10, 20, 1, 10, 19, false},
        CatchUpCase{"unreadable_stamp", 1, 10, 20, 0, "23.12.2026 15:00", 1, 10, 20, 1, 10, 19,
                    false},
        CatchUpCase{"day_and_minute", 2, 0, 30, 86400 + 60, nullptr, 0, 0, 0, 0, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LandTest, AFieldLeftBelowZeroByTheCatchUpShowsAsZeros) {
  align_to_second();
  seed([](eng::PrefStore& p) {
    p.set_int("h1", 1);
    p.set_int("m1", 10);
    p.set_int("s1", 20);
    p.set_int("territory1active", 1);
    p.set_string("territory1LastSession", eng::format_stamp(eng::clock_now()));
  });
  eng::clock_advance(30 * 60 + 40);
  start();
  EXPECT_EQ(text(kOne + "/land_canvas/but_skip/t_time"), "00:39:40");
}

// ---- the popup --------------------------------------------------------------------------

TEST_F(LandTest, RubiesExactlyThePriceOpenTheLandAndOneLessDoesNothing) {
  seed_player(5000, static_cast<float>(Land{}.ruby_price - 1));
  start();
  const float price = static_cast<float>(land(1).ruby_price);
  run("click " + kBuyOne + "\nwait 0.5\nclick " + quoted(kPop + "but_reward") + "\nwait 0.1");
  EXPECT_FALSE(land(1).buyed);
  EXPECT_FLOAT_EQ(GameController::ruby, price - 1);
  EXPECT_TRUE(shown("territory_pop_up")) << "the popup stays open";
  GameController::ruby = price;
  run("click " + quoted(kPop + "but_reward") + "\nwait 0.5");
  EXPECT_TRUE(land(1).buyed);
  EXPECT_FLOAT_EQ(GameController::ruby, 0.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("ruby"), 0.0f) << "the skip saves the wallet";
  EXPECT_FALSE(shown("territory_pop_up"));
  EXPECT_FALSE(clear().popUpOpen);
  EXPECT_TRUE(shown(kOne + "/Place_5"));
  EXPECT_FALSE(shown(kOne + "/land_canvas/but_skip"));
  EXPECT_EQ(prefs().get_int("territory_1buyed"), 1);
  // The skipped clock does not run on: the land is open.
  ticks(5400);
  EXPECT_EQ(prefs().get_int("territory1active"), 0);
  start();
  EXPECT_FALSE(land(1).timer_active);
}

TEST_F(LandTest, ThePopupAnswersToTheTerritoryThatOpenedItLast) {
  seed_player(10000, 100);
  start();
  run("click " + kBuyOne + "\nwait 0.5\nclick " + quoted(kPop + "but_ok") + "\nwait 0.5");
  EXPECT_FALSE(shown("territory_pop_up"));
  EXPECT_FALSE(land(1).popUp_open);
  EXPECT_EQ(prefs().get_int("territory1active"), 1);
  run("call " + quoted(kTwo) + " TerritoryController But_Buy\nwait 0.5");
  EXPECT_EQ(text(kPop + "but_reward/t_ruby_price"), std::to_string(land(2).ruby_price));
  EXPECT_EQ(text(kPop + "t_pop_up_time"), "00:29:59");
  run("click " + quoted(kPop + "but_reward") + "\nwait 0.5");
  EXPECT_FLOAT_EQ(GameController::ruby, 100.0f - static_cast<float>(land(2).ruby_price))
      << "territory 2's price, once";
  EXPECT_TRUE(land(2).buyed);
  EXPECT_FALSE(land(1).buyed);
  EXPECT_TRUE(land(1).timer_active);
  // Territory 1's clearing popup opens from its skip button and shows its own clock.
  run("click " + kSkipOne + "\nwait 0.5");
  EXPECT_EQ(clear().active_territory.get(), world().find_any(kOne));
  EXPECT_EQ(text(kPop + "but_reward/t_ruby_price"), std::to_string(land(1).ruby_price));
  EXPECT_EQ(text(kPop + "t_pop_up_time"), text(kOne + "/land_canvas/but_skip/t_time"));
}

TEST_F(LandTest, LandThatOpensUnderAnotherTerritorysPopupLeavesThatPopupOpen) {
  write_town({1000, 1, 20}, {1500, 30, 5});
  seed_player(10000, 0);
  start();
  run("click " + kBuyOne + "\nwait 0.5\nclick " + quoted(kPop + "but_ok") + "\nwait 0.5");
  run("click " + quoted(kTwo + "/land_canvas/but_buy") + "\nwait 0.5");
  EXPECT_TRUE(land(2).popUp_open);
  ticks(60);
  EXPECT_TRUE(land(1).buyed);
  EXPECT_TRUE(land(2).popUp_open);
  EXPECT_TRUE(clear().popUpOpen);
  EXPECT_EQ(clear().active_territory.get(), world().find_any(kTwo));
  ticks(1);
  EXPECT_TRUE(shown("territory_pop_up"));
}

}  // namespace
}  // namespace land_test
