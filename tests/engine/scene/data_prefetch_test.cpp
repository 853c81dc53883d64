// Files read ahead on a worker: data_json gives what it would have read itself, faults
// included, and never a file of another data folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "support/engine/temp_data.h"

namespace {

TEST(DataPrefetch, GivesWhatAReadNowGivesFaultsIncluded) {
  test::TempData data;
  data.write("scenes/good.json", R"({"objects": [{"name": "A"}]})");
  data.write("scenes/broken.json", R"({"objects": [)");
  struct Case {
    const char* rel;
  } cases[] = {{"scenes/good.json"}, {"scenes/broken.json"}, {"scenes/missing.json"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel);
    std::string now_why, ahead_why;
    auto now = eng::data_json(c.rel, &now_why);
    eng::clear_data_cache();
    eng::prefetch_data_json({c.rel, c.rel});  // asked twice: read once
    auto ahead = eng::data_json(c.rel, &ahead_why);
    EXPECT_EQ(ahead_why, now_why);
    ASSERT_EQ(ahead == nullptr, now == nullptr);
    if (now) {
      EXPECT_EQ(*ahead, *now);
    }
    std::string again_why;
    EXPECT_EQ(eng::data_json(c.rel, &again_why), ahead) << "cached as a read now is";
    EXPECT_EQ(again_why, now_why);
  }
  EXPECT_FALSE(eng::data_json("scenes/broken.json", nullptr));
}

TEST(DataPrefetch, AFileReadAheadInAnotherFolderIsNotTaken) {
  test::TempData first;
  first.write("scenes/s.json", R"({"from": "first"})");
  eng::prefetch_data_json({"scenes/s.json"});
  {
    test::TempData second;  // another folder, the cache cleared
    second.write("scenes/s.json", R"({"from": "second"})");
    auto j = eng::data_json("scenes/s.json", nullptr);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["from"], "second");
  }
  // Back in the first folder, with its file changed since: read again, not from before.
  first.write("scenes/s.json", R"({"from": "first, changed"})");
  eng::prefetch_data_json({"scenes/s.json"});
  auto j = eng::data_json("scenes/s.json", nullptr);
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["from"], "first, changed");
}

}  // namespace
