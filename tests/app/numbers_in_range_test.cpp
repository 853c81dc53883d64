// Numbers a save or a run may hold that no panel or count may turn into nonsense: the
// wallet up to the float's range shows an abbreviated figure, counts hold at their ends
// instead of wrapping, and float-to-integer conversions stay defined.
#include <climits>
#include <cmath>
#include <limits>

#include "core/cargo_controller.h"
#include "core/shown_text.h"
#include "engine/platform/numbers.h"
#include "road/track_pop_up_win.h"
#include "support/game_harness.h"

namespace {

constexpr float kMost = std::numeric_limits<float>::max();

TEST(ShownNumbers, EveryFloatShowsAsAFigure) {
  const struct {
    float value;
    const char* shown;
  } cases[] = {
      {3.4e38f, "3.4e38"},  // showed -9223372036854775808, before
      {kMost, "3.4e38"},
      {-kMost, "-3.4e38"},
      {INFINITY, "3.4e38"},
      {-INFINITY, "-3.4e38"},
      {NAN, "0"},
      {1e16f, "1e16"},
      {1099511627776.0f, "1099511627776"},  // 2^40, exact in a float
      {1234.9f, "1234"},
      {-0.5f, "0"},
      {0.0f, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hv::format_whole(c.value), c.shown) << c.value;
}

TEST(ShownNumbers, ConversionsAndSumsHoldAtTheEnds) {
  EXPECT_EQ(eng::whole_of<int32_t>(3.4e38f), INT_MAX);
  EXPECT_EQ(eng::whole_of<int32_t>(-3.4e38f), INT_MIN);
  EXPECT_EQ(eng::whole_of<int32_t>(2147483648.0f), INT_MAX);
  EXPECT_EQ(eng::whole_of<int32_t>(-2147483648.0f), INT_MIN);
  EXPECT_EQ(eng::whole_of<int32_t>(NAN), 0);
  EXPECT_EQ(eng::whole_of<int32_t>(-1.9f), -1);
  EXPECT_EQ(eng::whole_of<int64_t>(INFINITY), LLONG_MAX);
  EXPECT_EQ(eng::add_saturating(INT_MAX - 2, 5), INT_MAX);
  EXPECT_EQ(eng::add_saturating(INT_MIN, -1), INT_MIN);
  EXPECT_EQ(eng::add_saturating(5, -3), 2);
}

using NumbersInGame = test::GameHarness;

TEST_F(NumbersInGame, AWalletAtTheFloatsEndShowsInTheTopBar) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
    p.set_float("money", 3.4e38f);
    p.set_float("ruby", NAN);
  });
  start({.frames = 5});
  EXPECT_EQ(text("UI_end_to_end/bar/money/t_money"), "3.4e38");
  EXPECT_EQ(text("UI_end_to_end/bar/ruby/t_ruby"), "0");
}

// A delivered count added to a stored one near the end of int: it wrapped to INT_MIN.
TEST_F(NumbersInGame, ADeliveryToAFullCountHoldsAtTheEnd) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
    p.set_int("house_1_all_need_res", 1);
    p.set_string("house_1_need_res_id_0", "brick");
    p.set_int("house_1_curr_res_count_0", INT_MAX - 2);
  });
  start({.frames = 1});
  bought("brick", 5, 1);
  hv::TrackPopUpWin::credit_house();
  EXPECT_EQ(prefs().get_int("house_1_curr_res_count_0"), INT_MAX);
}

}  // namespace
