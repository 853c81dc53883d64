// The turntable: the automatic turn, the drag from the press, and the touch area's gate.
#include <glm/gtx/quaternion.hpp>

#include "garage_scene.h"

namespace garage_test {
namespace {

// Turn about +Y from a to b, in degrees (-180, 180].
float yaw_between(const glm::quat& a, const glm::quat& b) {
  glm::quat d = glm::inverse(a) * b;
  float deg = glm::degrees(2.0f * std::atan2(d.y, d.w));
  while (deg > 180) deg -= 360;
  while (deg <= -180) deg += 360;
  return deg;
}

class GarageCameraTest : public GarageTest {
 protected:
  hv::GarageCamera& cam() { return must_find_first<hv::GarageCamera>(); }
  glm::quat truck() { return must_find("cars/car_0").world_rotation(); }
};

TEST_F(GarageCameraTest, TurnsByItselfOneStepPerFrame) {
  open();
  glm::quat before = truck();
  run("frames 10");
  EXPECT_NEAR(yaw_between(before, truck()), 10.0f, 1e-3f)
      << "1 degree a frame, whatever its length";
  run("wait 0.5");
  EXPECT_NEAR(yaw_between(before, truck()), 40.0f, 1e-3f);
}

TEST_F(GarageCameraTest, DragFollowsTheFingerFromThePress) {
  open();
  EXPECT_EQ(cam().sceneWidth, 1280.0f);
  // A press on the touch area lets the drag turn the truck.
  run("touch_down 1 300 400\nframes 1");
  EXPECT_TRUE(cam().rotate_accept);
  glm::quat at_press = cam().startRotation;
  EXPECT_NEAR(yaw_between(at_press, truck()), 1.0f, 1e-3f)
      << "the press frame still turns by itself";
  run("touch_move 1 940 100\nframes 3");
  EXPECT_TRUE(cam().drag);
  // Half the width: half a turn about the downward axis, vertical movement ignored.
  EXPECT_NEAR(std::abs(yaw_between(at_press, truck())), 180.0f, 1e-2f);
  glm::quat expected = at_press * glm::angleAxis(glm::radians(-180.0f), glm::vec3(0, 1, 0));
  EXPECT_NEAR(std::abs(glm::dot(expected, truck())), 1.0f, 1e-5f);
  run("touch_move 1 460 100\nframes 2");
  EXPECT_NEAR(yaw_between(at_press, truck()), -45.0f, 1e-2f) << "no drift from the earlier frames";

  // The release frame is already idle: it turns by itself and clears the gate.
  glm::quat held = truck();
  run("touch_up 1\nframes 1");
  EXPECT_FALSE(cam().rotate_accept);
  EXPECT_FALSE(cam().drag);
  EXPECT_NEAR(yaw_between(held, truck()), 1.0f, 1e-3f);
}

TEST_F(GarageCameraTest, PressWithoutTheGateDoesNotTurn) {
  open();
  // A press on a button does not reach the touch area.
  run("press ui/but_arrow_right");
  EXPECT_FALSE(cam().rotate_accept);
  glm::quat before = truck();
  run("frames 5");
  EXPECT_FALSE(cam().drag);
  EXPECT_NEAR(yaw_between(before, truck()), 5.0f, 1e-3f) << "the automatic turn goes on";
  run("release ui/but_arrow_right");

  // After a release the next drag needs the touch area again.
  cam().RotateController(true);
  run("touch_down 2 100 100\nframes 1\ntouch_up 2\nframes 1");
  EXPECT_FALSE(cam().rotate_accept);
}

TEST_F(GarageCameraTest, NewTargetTurnsFromItsOwnRotation) {
  open();
  run("call @GarageController GarageController CarChoose 3");
  EXPECT_EQ(cam().target.get(), world().find("cars/car_3"));
  glm::quat own = must_find("cars/car_3").world_rotation();
  run("touch_down 1 640 360\nframes 1");
  EXPECT_NEAR(std::abs(glm::dot(cam().startRotation, own)), 1.0f, 1e-5f);
  run("touch_move 1 960 360\nframes 1");
  EXPECT_NEAR(yaw_between(own, must_find("cars/car_3").world_rotation()), -90.0f, 1e-2f);
}

}  // namespace
}  // namespace garage_test
