// The window client draws a real scene: 3D boxes, a half-transparent panel over them,
// Russian and English texts and a greyed button. Needs a display (run under Xvfb).
#include <gtest/gtest.h>

#include "support/engine/temp_data.h"
#include "support/window_game.h"

namespace {

const char* kScene = R"({"scene": "Map", "objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": {"CameraView": {"field_of_view": 60, "clear_color": "#000000ff"}}},
  {"name": "red_box", "position": [-3, 0, 0], "components": {"Shape": {"size": [3, 3, 3], "color": "#ff2020ff"}}},
  {"name": "blue_box", "position": [3, 0, 0], "components": {"Shape": {"size": [3, 3, 3], "color": "#2040ffff"}}},
  {"name": "UI", "components": {"Canvas": {}}, "children": [
    {"name": "panel", "position": [-190, 0, 0],
     "components": {"RectTransform": {"size": [400, 300]}, "Image": {"color": [1, 1, 1, 0.5]}}},
    {"name": "t_eng", "position": [0, 250, 0],
     "components": {"RectTransform": {"size": [800, 80]}, "Text": {"text": "Deliver the bricks", "font_size": 48}}},
    {"name": "t_rus", "position": [0, -250, 0],
     "components": {"RectTransform": {"size": [800, 80]}, "Text": {"text": "Доставьте кирпичи", "font_size": 48}}},
    {"name": "greyed", "position": [450, -250, 0],
     "components": {"RectTransform": {"size": [160, 80]}, "Image": {"color": "#ffffffff"}, "Button": {"interactable": false}}}
  ]}]})";

// Pixels in a box brighter than a level: where glyphs were drawn.
int bright_in(const test::Png& img, int x0, int y0, int x1, int y1, int level) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      glm::ivec3 c = img.at(x, y);
      if (c.r > level && c.g > level && c.b > level) ++n;
    }
  return n;
}

void expect_near(glm::ivec3 got, glm::ivec3 want, int tol, const char* what) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
}

TEST(WindowClient, DrawsBoxesPanelTextsAndAGreyedButton) {
  test::TempData data;
  data.write("build.json", R"({"scenes": ["Map"]})");
  data.write("scenes/Map.json", kScene);
  test::WindowGame game("window_client");
  ASSERT_TRUE(game.start(""));
  ASSERT_TRUE(game.run("frames 3"));
  test::Png img = game.shot("shot");
  game.stop();

  ASSERT_EQ(img.w, 1280);
  ASSERT_EQ(img.h, 720);
  // The blue box stands in the clear; the red one is behind the half-white panel.
  glm::ivec3 blue = img.at(1280 * 3 / 4 - 60, 360);
  EXPECT_GT(blue.b, 90);
  EXPECT_LT(blue.r, 60);
  EXPECT_GT(blue.b, blue.g * 2);
  glm::ivec3 red_under_panel = img.at(640 - 190 - 100, 360);
  EXPECT_GT(red_under_panel.r, 150) << "the red box shows through";
  EXPECT_GT(red_under_panel.r, red_under_panel.b + 30) << "the red box is on the left";
  EXPECT_GT(red_under_panel.g, 90) << "and is lightened by the panel";
  EXPECT_LT(red_under_panel.g, 190);
  // The greyed button: white dimmed.
  expect_near(img.at(640 + 450, 360 + 250), {140, 140, 140}, 25, "greyed button");
  // Both texts were drawn: white glyph pixels inside their boxes, none in empty black.
  EXPECT_GT(bright_in(img, 340, 90, 940, 130, 200), 300) << "English text";
  EXPECT_GT(bright_in(img, 340, 590, 940, 630, 200), 300) << "Russian text";
  EXPECT_EQ(bright_in(img, 20, 300, 120, 420, 40), 0) << "background stays clear";
}

}  // namespace
