// Model files as the generators write them: what a part may leave out, and what is refused.
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/scene_views.h"
#include "engine/scene/json.h"

namespace {

TEST(ModelRecipes, ABoxLeavesOutTheFacesItNamesAndOnlyThose) {
  eng::ModelRecipe r;
  ASSERT_EQ(eng::read_model_recipe(eng::Json::parse(R"({"parts": [
      {"kind": "box", "size": [1, 1, 1], "hidden": ["-y", "+z"]},
      {"kind": "box", "size": [1, 1, 1]}]})"),
                                   r),
            "");
  ASSERT_EQ(r.parts.size(), 2u);
  EXPECT_EQ(r.parts[0].faces, 0x3f & ~eng::kBoxFaceBits[3] & ~eng::kBoxFaceBits[4]);
  EXPECT_EQ(r.parts[1].faces, 0x3f);
  eng::MeshData solid = eng::make_model(r.parts, 0).solid;
  EXPECT_EQ(solid.indices.size(), (4u + 6u) * 6u);
  // Every face left is one of the named box's others: none of them faces down or +z.
  for (size_t i = 0; i < 4 * 4; ++i) {
    EXPECT_GT(solid.vertices[i].normal.y, -0.5f) << i;
    EXPECT_LT(solid.vertices[i].normal.z, 0.5f) << i;
  }
  // Written back, the part names the same faces.
  eng::Json back = eng::Codec<eng::ModelPart>::write(r.parts[0]);
  EXPECT_EQ(back["hidden"], eng::Json::parse(R"(["-y", "+z"])"));
  EXPECT_FALSE(eng::Codec<eng::ModelPart>::write(r.parts[1]).contains("hidden"));
}

TEST(ModelRecipes, HiddenFacesAreRefusedWhereTheyMeanNothing) {
  const char* const bad[] = {
      R"({"parts": [{"kind": "cylinder", "hidden": ["-y"]}]})",
      R"({"parts": [{"kind": "box", "hidden": ["bottom"]}]})",
      R"({"parts": [{"kind": "box", "hidden": "-y"}]})",
      R"({"parts": [{"kind": "box", "hidden": [3]}]})",
  };
  for (const char* text : bad) {
    eng::ModelRecipe r;
    EXPECT_NE(eng::read_model_recipe(eng::Json::parse(text), r), "") << text;
  }
}

}  // namespace
