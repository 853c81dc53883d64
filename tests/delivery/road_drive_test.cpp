// Each road driven end to end by the autodriver with a full load of bricks: a careful
// drive reaches the finish within 40 to 90 seconds keeping at least nine crates in ten;
// a reckless one loses some. The figures are printed for the balance notes.
#include <cstdio>

#include "support/content_lists.h"
#include "support/game_harness.h"

namespace {

using DeliveryTest = test::GameHarness;

class RoadDrive : public DeliveryTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RoadDrive, CarefulKeepsTheLoadAndRecklessLosesSome) {
  const char* road = GetParam().c_str();
  start_road(road, "brick", 40);
  Drive careful = drive("careful");
  std::printf("[figures] %s careful: %s in %.1f s, %d of 40 bricks\n", road,
              careful.finished  ? "finished"
              : careful.crashed ? "crashed"
                                : "stuck",
              careful.seconds, careful.crates);
  EXPECT_TRUE(careful.finished);
  EXPECT_GE(careful.crates, 36);
  EXPECT_GE(careful.seconds, 40.0f);
  EXPECT_LE(careful.seconds, 90.0f);

  start_road(road, "brick", 40);
  Drive reckless = drive("reckless");
  std::printf("[figures] %s reckless: %s in %.1f s, %d of 40 bricks\n", road,
              reckless.finished  ? "finished"
              : reckless.crashed ? "crashed"
                                 : "stuck",
              reckless.seconds, reckless.crates);
  EXPECT_TRUE(reckless.finished || reckless.crashed);
  EXPECT_LT(reckless.crates, 40);
}

// Every road of data/roads.json.
INSTANTIATE_TEST_SUITE_P(Roads, RoadDrive, ::testing::ValuesIn(test::road_scenes()),
                         [](const auto& info) { return info.param; });

}  // namespace
