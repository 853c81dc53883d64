// Every window of the town, closed while another one opens (within the 0.4 s of its closing
// motion), ends hidden and deaf: its close button can no longer be pressed, and the other
// window opens and closes as if alone. Each ordered pair, on the real town.
#include <functional>
#include <string>

#include "core/game_controller.h"
#include "support/town_windows.h"

namespace {

using test::TownWindow;

class WindowsInterleave : public test::GameHarness,
                          public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void open(const TownWindow& w) { test::open_town_window(*this, w); }
  void close(const TownWindow& w) { run("click \"" + w.close + "\""); }
  // The close button of a hidden window cannot be pressed.
  bool deaf(const TownWindow& w) { return !try_run("click \"" + w.close + "\""); }
};

TEST_P(WindowsInterleave, ClosedWithinTheMotionOfAnotherEndsHiddenAndDeaf) {
  const TownWindow& a = test::town_windows()[GetParam().first];
  const TownWindow& b = test::town_windows()[GetParam().second];
  SCOPED_TRACE(std::string(a.name) + " closed, then " + b.name + " opened at once");
  seed(test::seed_window_town);
  start();
  seconds(0.5f);

  open(a);
  seconds(0.5f);
  ASSERT_TRUE(shown(a.container));
  close(a);
  seconds(0.1f);
  open(b);  // within the first's closing motion
  seconds(0.5f);
  EXPECT_TRUE(shown(b.container)) << b.name << " opened";
  if (&a != &b) {
    EXPECT_TRUE(deaf(a)) << a.name << ", closing, still takes a press over " << b.name;
  }
  close(b);
  seconds(1.2f);

  EXPECT_FALSE(shown(a.container)) << a.name << " stays on screen";
  EXPECT_FALSE(shown(b.container)) << b.name << " stays on screen";
  EXPECT_TRUE(deaf(a)) << a.name << "'s close button still takes a press";
  EXPECT_TRUE(deaf(b)) << b.name << "'s close button still takes a press";
  EXPECT_EQ(world().time().scale(), 1.0f) << "nothing holds the game still";
}

std::vector<std::pair<int, int>> pairs() {
  // First the faults as found: the settings window and the house shop closed just before
  // the shop opened on its special page stayed on screen.
  std::vector<std::pair<int, int>> v = {{0, 1}, {2, 1}};
  const auto& all = test::town_windows();
  const int n = static_cast<int>(all.size());
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      bool listed = (a == 0 || a == 2) && b == 1;
      // The offline window is offered once a run.
      if (!listed && !(a == b && all[a].open.empty())) v.push_back({a, b});
    }
  return v;
}

std::string pair_name(const ::testing::TestParamInfo<std::pair<int, int>>& i) {
  auto word = [](const char* s) {
    std::string out;
    for (const char* c = s; *c; ++c)
      if (*c != ' ') out += *c;
    return out;
  };
  const auto& all = test::town_windows();
  return word(all[i.param.first].name) + "_then_" + word(all[i.param.second].name);
}

INSTANTIATE_TEST_SUITE_P(EveryPair, WindowsInterleave, ::testing::ValuesIn(pairs()), pair_name);

}  // namespace
