// The town camera: drags that start on the town, pinches within the size bounds, the
// position bounds, the flight to the last delivery's house; and the perspective pan.
#include "core/cargo_controller.h"
#include "engine/input/input_service.h"
#include "engine/platform/log.h"
#include "engine/render/scene_views.h"
#include "support/game_harness.h"
#include "town/camera_move.h"
#include "town/camera_pan.h"
#include "town/house_controller.h"

namespace {

class TownCamera : public test::GameHarness {
 public:
  eng::Object& cam() { return must_find("Main Camera"); }
  hv::CameraPan& pan() { return must_find<hv::CameraPan>("Main Camera"); }
  float size() { return must_find<eng::CameraView>("Main Camera").orthographic_size; }
};

TEST_F(TownCamera, FliesToTheHouseOfTheLastDeliveryAtStart) {
  hv::CargoController::house_id = 2;
  start();
  run("wait 0.05");
  EXPECT_FALSE(hv::CameraPan::scroll_accept);
  run("wait 0.2");
  glm::vec3 c = house(2).camera_coord;
  EXPECT_NEAR(cam().world_position().x, c.x, 1e-4f);
  EXPECT_NEAR(cam().world_position().y, c.y, 1e-4f);
  EXPECT_NEAR(cam().world_position().z, c.z, 1e-4f);
  // A house number with no plot: the camera stays and one line says why.
  hv::CargoController::house_id = 90;
  start();
  run("wait 0.3");
  EXPECT_TRUE(eng::log_contains("no plot \"Place_90\""));
}

TEST_F(TownCamera, ADragOnTheTownMovesTheCameraInThePlaneWhereZIsY) {
  start();
  run("wait 0.5");
  glm::vec3 before = cam().world_position();
  // Between the plots, on the town surface.
  run("touch_down 1 640 520\nframes 1\ntouch_move 1 540 470\nframes 1\ntouch_move 1 440 "
      "420\nframes 1");
  glm::vec3 after = cam().world_position();
  EXPECT_GT(after.x, before.x + 10.0f);  // dragging left moves the view right
  EXPECT_NEAR(after.z, after.y, 1e-3f);
  // The world point under the finger stays under it: 200 px at 7.2 px per unit.
  EXPECT_NEAR(after.x - before.x, 200.0f / 7.2f, 0.5f);
  run("touch_up 1\nframes 1");
  EXPECT_FALSE(hv::CameraPan::scroll_accept);
  // Far past the top bound: held at y = z = max_y.
  run("touch_down 1 640 200\nframes 1");
  for (int i = 0; i < 10; ++i)
    run("touch_move 1 640 " + std::to_string(200 + 60 * (i + 1)) + "\nframes 1");
  run("touch_up 1\nframes 1");
  EXPECT_FLOAT_EQ(cam().world_position().y, pan().max_y);
  EXPECT_FLOAT_EQ(cam().world_position().z, pan().max_y);
}

TEST_F(TownCamera, ADragThatStartsOnAWindowNeverMovesTheCamera) {
  start();
  run("wait 0.5\nclick " + test::site(0) + "but_pop_up_buy_plant\nwait 1");
  glm::vec3 before = cam().world_position();
  run("touch_down 1 640 600\nframes 1\ntouch_move 1 300 300\nframes 1\ntouch_move 1 200 "
      "200\nframes 1\ntouch_up 1\nframes 1");
  EXPECT_EQ(cam().world_position(), before);
}

TEST_F(TownCamera, PinchZoomsBetweenTheSceneBoundsAndStopsTheDrag) {
  start();
  run("wait 0.5");
  EXPECT_FLOAT_EQ(size(), 50.0f);
  // Fingers apart by 100 px: smaller size, zoomed in.
  run("touch_down 1 600 520\ntouch_down 2 680 520\nframes 1\ntouch_move 1 550 520\ntouch_move 2 "
      "730 520\nframes 1");
  EXPECT_NEAR(size(), 50.0f - 100.0f * pan().zoom_speed, 1e-3f);
  EXPECT_FALSE(hv::CameraPan::scroll_accept);
  glm::vec3 at = cam().world_position();
  // Far apart: clamped at the lower bound.
  run("touch_move 1 100 520\ntouch_move 2 1200 520\nframes 1");
  EXPECT_FLOAT_EQ(size(), pan().zoomOutMin);
  // Lifting one finger does not resume the drag.
  run("touch_up 2\nframes 1\ntouch_move 1 400 300\nframes 1\ntouch_move 1 300 200\nframes 1");
  EXPECT_EQ(cam().world_position(), at);
  run("touch_up 1\nframes 1");
  // The wheel zooms out up to the upper bound.
  for (int i = 0; i < 20; ++i) {
    eng::input().inject_mouse_wheel(0, -1);
    run("frames 1");
  }
  EXPECT_FLOAT_EQ(size(), pan().zoonOutMax);
}

// A small scene of its own for the perspective controller.
TEST_F(TownCamera, PerspectivePanMovesEightyUnitsPerScreenAndStaysInBounds) {
  start();
  eng::Object* o = world().create("Persp");
  o->set_world_position({0, 10, -10});
  o->add<hv::CameraMove>();
  world().wake_tree(*o);
  run("frames 1");
  EXPECT_TRUE(hv::CameraMove::scroll_accept);
  run("touch_down 1 640 360\nframes 1\ntouch_move 1 576 360\nframes 1");  // a tenth of the width
  EXPECT_NEAR(o->world_position().x, 0.05f * 80.0f, 1e-3f);
  run("touch_move 1 0 360\nframes 1");  // far right of the bound
  EXPECT_FLOAT_EQ(o->world_position().x, 5.0f);
  run("touch_move 1 0 0\nframes 1");
  EXPECT_GE(o->world_position().z, -18.0f);
  EXPECT_LE(o->world_position().z, -4.0f);
  run("touch_up 1\nframes 1");
}

}  // namespace
