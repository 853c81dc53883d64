// Where a model template's root stands, read from its file, and the fallback for a file
// that is missing or says nothing usable.
#include <gtest/gtest.h>

#include "support/engine/temp_data.h"
#include "town/town_support.h"

namespace {

TEST(TemplatePosition, ReadsTheRootPositionOrKeepsTheFallback) {
  test::TempData data;
  data.write("templates/at.json", R"({"name": "at", "position": [1.5, -2, 3]})");
  data.write("templates/none.json", R"({"name": "none"})");
  data.write("templates/short.json", R"({"name": "short", "position": [1, 2]})");
  data.write("templates/words.json", R"({"name": "words", "position": ["1", 2, 3]})");
  data.write("templates/broken.json", R"({"name": "broken", "position": [1, 2, 3)");
  const glm::vec3 fallback(7, 8, 9);
  EXPECT_EQ(hv::template_position("at", fallback), glm::vec3(1.5f, -2, 3));
  for (const char* name : {"none", "short", "words", "broken", "missing"})
    EXPECT_EQ(hv::template_position(name, fallback), fallback) << name;
}

}  // namespace
