/*
 * Checks the range, repeatability and spread of the random integers and floats. The draws share
 * one generator, so tests that depend on particular values or coverage seed it first.
 */
#include "engine/platform/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

TEST(Random, IntStaysInTheHalfOpenRangeAndReachesBothEnds) {
  eng::random_seed(7);
  struct Case {
    int low, high;
  };
  const Case cases[] = {{0, 16}, {-3, 2}, {5, 6}, {0, 13}};
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int n = 0; n < 5000; ++n) {
      int v = eng::random_int(c.low, c.high);
      ASSERT_GE(v, c.low);
      ASSERT_LT(v, c.high);
      seen.insert(v);
    }
    // With the bounds already checked, a full count means each value came up: -3 to 2 must give 5
    // distinct ones. 5000 draws over at most 16 values make a miss very unlikely, and the fixed
    // seed keeps the outcome repeatable.
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low)) << c.low << ".." << c.high;
  }
}

TEST(Random, EmptyOrReversedRangeGivesLow) {
  EXPECT_EQ(eng::random_int(4, 4), 4);
  EXPECT_EQ(eng::random_int(9, 2), 9);
  EXPECT_EQ(eng::random_float(3.0f, 3.0f), 3.0f);
  // The widest range must not overflow.
  for (int n = 0; n < 1000; ++n) {
    // The width here is 2^32 - 1, which does not fit in an int.
    int v = eng::random_int(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
  }
}

TEST(Random, SameSeedSameSequenceOnEveryPlatform) {
  auto draw = [] {
    std::vector<int> v;
    for (int n = 0; n < 8; ++n) v.push_back(eng::random_int(0, 1000));
    return v;
  };
  eng::random_seed(42);
  std::vector<int> a = draw();
  eng::random_seed(42);
  EXPECT_EQ(draw(), a);
  eng::random_seed(43);
  EXPECT_NE(draw(), a);
  // mt19937 is fixed by the standard and the mapping is ours, so this holds everywhere.
  eng::random_seed(42);
  // Pinned values catch a changed mapping that the same-seed comparison above would still pass.
  EXPECT_EQ(draw(), (std::vector<int>{374, 796, 950, 183, 731, 779, 598, 596}));
}

TEST(Random, FloatIsInUnitRange) {
  eng::random_seed(1);
  // Started at the opposite ends, so the first draw replaces both.
  float lo = 1, hi = 0;
  for (int n = 0; n < 10000; ++n) {
    float f = eng::random_float01();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    lo = std::min(lo, f), hi = std::max(hi, f);
    float g = eng::random_float(-2.0f, 3.0f);
    ASSERT_GE(g, -2.0f);
    ASSERT_LT(g, 3.0f);
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
}
