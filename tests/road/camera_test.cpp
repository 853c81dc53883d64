// The chase camera's table, zoom and heading.
#include "engine/render/scene_views.h"
#include "road/car_camera_follow.h"
#include "tests/road/road_fixture.h"

namespace {

using hv::CarCameraFollow;

// Checks the chase camera in three ways: its values set by truck name, its view after whole frames
// of driving, and its heading after single fixed steps called by hand. Each test loads the track
// first, since camera and truck are looked up in it.
TEST_F(RoadTest, CameraParametersByTruckName) {
  load();
  CarCameraFollow* cam = world.find("Main Camera")->get<CarCameraFollow>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->car.get(), world.find_with_tag("Player"));
  // Set by hand, so that a write by either unknown name would show.
  cam->zoomRatio = 7;
  cam->defaultFOV = 50;
  cam->distance = 1;
  cam->Parameters("breed");  // not in the table: every scene value stays
  cam->Parameters("");
  EXPECT_EQ(cam->zoomRatio, 7);
  EXPECT_EQ(cam->defaultFOV, 50);
  EXPECT_EQ(cam->distance, 1);
  cam->Parameters("maz(Clone)");
  EXPECT_FLOAT_EQ(cam->distance, 9.64f);
  EXPECT_FLOAT_EQ(cam->height, 5.25f);
  EXPECT_EQ(cam->zoomRatio, 4);
  EXPECT_EQ(cam->defaultFOV, 60);
  cam->Parameters("Amerian Truck");
  EXPECT_FLOAT_EQ(cam->distance, 15.8f);
  EXPECT_FLOAT_EQ(cam->height, 7.21f);
  cam->Restart();
  EXPECT_TRUE(eng::log_contains("Restart_Camera"));
}

TEST_F(RoadTest, TheCameraFollowsBehindAndWidensWithSpeed) {
  load();
  eng::Object* camera = world.find("Main Camera");
  CarCameraFollow* cam = camera->get<CarCameraFollow>();
  eng::CameraView* view = camera->get<eng::CameraView>();
  truck()->body()->set_kinematic(true);  // standing quite still
  run(0.5f);
  // Speed widens the view, so the default is exact only at rest.
  EXPECT_FLOAT_EQ(view->field_of_view, cam->defaultFOV);
  truck()->body()->set_kinematic(false);
  pedals(1, 0);
  run(4);
  const float v = glm::length(truck()->body()->velocity());
  // At 20 m/s and a ratio of 4 this adds 20 x 4 x 0.02 = 1.6 degrees.
  EXPECT_NEAR(view->field_of_view, cam->defaultFOV + v * cam->zoomRatio * 0.02f, 0.3f);
  const glm::vec3 truck_pos = world.find_with_tag("Player")->world_position();
  EXPECT_LT(camera->world_position().z, truck_pos.z - 0.8f * cam->distance);  // behind it
  // 0.999 lets the truck sit about 2.6 degrees off the camera's axis.
  EXPECT_GT(glm::dot(camera->forward(), glm::normalize(truck_pos - camera->world_position())),
            0.999f);
}

TEST_F(RoadTest, BackingUpKeepsTheLastHeadingUnlessSlow) {
  load();
  CarCameraFollow* cam = world.find("Main Camera")->get<CarCameraFollow>();
  eng::Object* tagged = world.find_with_tag("Player");
  // Turned to face +X, backing up fast: the heading the camera aims for stays.
  cam->rotationVector = 0;
  truck()->body()->move_to(player()->world_position(),
                           glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  truck()->body()->set_velocity(-tagged->forward() * 3.0f);
  // Stepped by hand, so no physics alters the velocity before the camera reads it.
  cam->on_fixed_step();
  EXPECT_EQ(cam->rotationVector, 0.0f);
  truck()->body()->set_velocity(-tagged->forward() * 0.3f);  // slower than 0.5 m/s
  cam->on_fixed_step();
  // 90 is the way the truck faces, +X, not the way it rolls.
  EXPECT_NEAR(cam->rotationVector, 90.0f, 0.5f);
  // From 170 to -170 is 20 degrees through 180, so half way is 180, not 0.
  EXPECT_NEAR(hv::lerp_angle(170, -170, 0.5f), 180.0f, 1e-4f);  // the shorter way round
  EXPECT_NEAR(hv::lerp_angle(10, 50, 2.0f), 50.0f, 1e-4f);      // the share clamped to 1
}

}  // namespace
