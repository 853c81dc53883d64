// The town camera: drags that start on the town, pinches within the size bounds, the
// position bounds, the flight to the last delivery's house; and the perspective pan.
#include "engine/render/camera.h"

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
  // The ground (x, z) under the screen's corners: its least and greatest corner.
  std::pair<glm::vec2, glm::vec2> footprint() {
    const eng::Camera c = must_find<eng::CameraView>("Main Camera").camera();
    const glm::vec2 vp(1280, 720);
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(vp.x, 0), glm::vec2(0, vp.y), vp}) {
      auto g = eng::ray_plane(eng::screen_ray(c, corner, vp), {0, 0, 0}, {0, 1, 0});
      EXPECT_TRUE(g.has_value());
      if (!g) continue;
      lo = glm::min(lo, glm::vec2(g->x, g->z));
      hi = glm::max(hi, glm::vec2(g->x, g->z));
    }
    return {lo, hi};
  }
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
  // Far past the top: held where the view's far edge meets the town's, in the plane z = y.
  run("touch_down 1 640 200\nframes 1");
  for (int i = 0; i < 10; ++i)
    run("touch_move 1 640 " + std::to_string(200 + 60 * (i + 1)) + "\nframes 1");
  run("touch_up 1\nframes 1");
  EXPECT_LE(cam().world_position().y, pan().max_y);
  EXPECT_FLOAT_EQ(cam().world_position().z, cam().world_position().y);
  EXPECT_NEAR(footprint().second.y, pan().town_max.y, 0.01f);
}

// As found: zoomed out, the camera went past the town onto the empty grass and the sky. The
// ground under every corner of the screen stays within the town's area, at any zoom and
// however far the drag goes, and the view can still reach every edge of it.
TEST_F(TownCamera, TheViewStaysOverTheTown) {
  start();
  run("wait 0.5");
  for (float zoom : {pan().zoonOutMax, 50.0f, pan().zoomOutMin}) {
    must_find<eng::CameraView>("Main Camera").orthographic_size = zoom;
    struct Drag {
      const char* way;
      int dx, dy;  // where the drag took the view, along x and along the ground's z
    };
    for (const Drag& d :
         {Drag{"left", -1, 0}, Drag{"right", 1, 0}, Drag{"far", 0, 1}, Drag{"near", 0, -1}}) {
      SCOPED_TRACE(std::string(d.way) + " at size " + std::to_string(zoom));
      // Where a long drag would leave it: far off the town (in the plane z = y).
      const glm::vec3 c = cam().world_position();
      cam().set_world_position({c.x + 400.0f * d.dx, c.y + 200.0f * d.dy, c.z + 200.0f * d.dy});
      run("frames 1");
      auto [lo, hi] = footprint();
      EXPECT_GE(lo.x, pan().town_min.x - 0.01f);
      EXPECT_LE(hi.x, pan().town_max.x + 0.01f);
      EXPECT_GE(lo.y, pan().town_min.y - 0.01f);
      EXPECT_LE(hi.y, pan().town_max.y + 0.01f);
      // Pushed to that side's edge (or centred where the view is the wider).
      const bool wide = d.dx != 0 ? hi.x - lo.x >= pan().town_max.x - pan().town_min.x
                                  : hi.y - lo.y >= pan().town_max.y - pan().town_min.y;
      if (!wide) {
        const float edge = d.dx < 0 ? lo.x : d.dx > 0 ? hi.x : d.dy > 0 ? hi.y : lo.y;
        const float town = d.dx < 0   ? pan().town_min.x
                           : d.dx > 0 ? pan().town_max.x
                           : d.dy > 0 ? pan().town_max.y
                                      : pan().town_min.y;
        EXPECT_NEAR(edge, town, 0.01f) << "the view reaches that edge of the town";
      }
      EXPECT_NEAR(cam().world_position().z, cam().world_position().y, 1e-3f);
    }
  }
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
