// Crates lost to the ground, the truck's HUD, the crash zone, and the load kept or lost
// by careful and reckless driving on the test track.
#include "road/cargo.h"

#include "app/autodrive.h"
#include "core/cargo_controller.h"
#include "engine/physics/physics_components.h"
#include "engine/ui/widgets.h"
#include "road/car_controller.h"
#include "road/cargo_preview.h"
#include "tests/road/road_fixture.h"

namespace {

using hv::CargoController;

TEST_F(RoadTest, ACrateBouncingTwiceOnTheGroundCountsOnce) {
  load();
  eng::Object* crate = world.find("brick_40");
  ASSERT_NE(crate, nullptr);
  const eng::ObjectId id = crate->id();
  crate->get<eng::RigidBody>()->move_to({12, 1.5f, 0},
                                        glm::quat(1, 0, 0, 0));  // over the ground beside the road
  ASSERT_TRUE(run_until(2, [&] { return CargoController::curr_res_count < 40; }));
  EXPECT_EQ(CargoController::curr_res_count, 39);
  EXPECT_TRUE(crate->get<hv::Cargo>()->destroy);
  EXPECT_TRUE(crate->get<eng::RigidBody>()->is_kinematic);
  EXPECT_FALSE(crate->get<eng::BoxCollider>()->enabled());
  // A second touch during the fade.
  eng::Object* ground = world.find("ground");
  world.deliver_contact(id, eng::ContactInfo{ground->id(), ground->tag()});
  EXPECT_EQ(CargoController::curr_res_count, 39);
  EXPECT_NE(world.find("dust_puff(Clone)"), nullptr);
  run(0.3f);
  EXPECT_EQ(world.get(id), nullptr);  // gone after its 0.2 s fade
  EXPECT_EQ(CargoController::curr_res_count, 39);
}

TEST_F(RoadTest, ACrateOnTheRoadOrTheBedIsStillOnBoard) {
  load();
  eng::Object* crate = world.find("brick_1");
  crate->get<eng::RigidBody>()->move_to({0, 1.5f, 30},
                                        glm::quat(1, 0, 0, 0));  // on the road, untagged
  run(2);
  EXPECT_EQ(CargoController::curr_res_count, 40);
  EXPECT_NE(world.find("brick_1"), nullptr);
}

TEST_F(RoadTest, TheHudShowsSpeedCountAndIcon) {
  load();
  EXPECT_EQ(hv::speed_text(42.9f), "42km/h");
  EXPECT_EQ(hv::speed_text(-12.7f), "12km/h");
  EXPECT_EQ(hv::speed_text(0.4f), "0km/h");
  pedals(1, 0);
  run(3);
  const std::string speed = world.find("car_t_speed")->get<eng::Text>()->text;
  EXPECT_EQ(speed, hv::speed_text(truck()->speed));
  EXPECT_EQ(world.find("car_t_cargo")->get<eng::Text>()->text, "40");
  EXPECT_EQ(world.find("res_img")->get<eng::Image>()->sprite.name, "brick");
  CargoController::curr_res_count = 0;
  CargoController::load_res_name = "tile";
  run(0.1f);
  EXPECT_EQ(world.find("car_t_cargo")->get<eng::Text>()->text, "0");
  EXPECT_EQ(world.find("res_img")->get<eng::Image>()->sprite.name, "tile");  // spr_res[13]
  CargoController::load_res_name = "gold";
  run(0.1f);
  EXPECT_EQ(world.find("res_img")->get<eng::Image>()->sprite.name, "tile");  // left as it was
  // The panel over the truck faces the camera.
  eng::Object* canvas = world.find("car_canvas");
  const glm::vec3 to_cam =
      glm::normalize(world.find("Main Camera")->world_position() - canvas->world_position());
  EXPECT_GT(glm::dot(canvas->forward(), to_cam), 0.99f);
}

TEST_F(RoadTest, TheCrashZoneShowsTheCrashPopupOnTheGround) {
  load();
  eng::Object* crash = world.find_any("ui_crash");
  ASSERT_NE(crash, nullptr);
  EXPECT_FALSE(crash->active_self());
  // Upside down onto the ground beside the road.
  truck()->body()->move_to({15, 4, 10}, glm::quat(glm::radians(glm::vec3(0, 0, 180))));
  EXPECT_TRUE(run_until(4, [&] { return crash->active_self(); }));
}

TEST_F(RoadTest, CargoPreviewShowsOneMaterial) {
  load();
  EXPECT_TRUE(hv::CargoPreview::load("brick", 3));  // from the forty already on
  EXPECT_EQ(world.find("brick_4"), nullptr);
  EXPECT_NE(world.find("brick_3"), nullptr);
  EXPECT_FALSE(hv::CargoPreview::load("gold", 3));
  EXPECT_EQ(CargoController::curr_res_count, 3);
}

// Drives the whole track (flat, boost pad, hump, curve) with the autodriver.
int drive_track(RoadTest&, bool reckless, float seconds) {
  hv::Autodrive::start(eng::world(), reckless);
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) eng::world().run_frame(1.0f / 60.0f);
  hv::Autodrive::stop(eng::world());
  return CargoController::curr_res_count;
}

TEST_F(RoadTest, ACarefulDriveKeepsAFullLoadOfBricks) {
  load();
  EXPECT_EQ(drive_track(*this, false, 75), 40);
  // It got round the curve and along the last straight.
  EXPECT_GT(player()->world_position().x, 60.0f);
  EXPECT_NEAR(player()->world_position().z, 260.0f, 3.0f);
}

TEST_F(RoadTest, FullLockAtSpeedLosesCrates) {
  load();
  pedals(1, 0);
  ASSERT_TRUE(run_until(20, [&] { return truck()->speed > 50; }));
  hv::WheelVehicle::steer = 1;
  run(4);
  EXPECT_LT(CargoController::curr_res_count, 40);
}

TEST_F(RoadTest, TheBumpAtFullSpeedLosesCratesAndSlowlyDoesNot) {
  struct Case {
    float kmh;
    bool loses;
  };
  for (Case c : {Case{10, false}, Case{70, true}}) {
    load();
    hv::CargoPreview::load("brick", 40);
    // Held straight at the pace up to the hump, then stopped beyond it.
    while (player()->world_position().z < 126) {
      const float v = truck()->speed;
      pedals(v < c.kmh ? 1.0f : 1.0f, v < c.kmh ? 0.0f : 1.0f);
      run(1.0f / 60.0f);
      if (world.time().now() > 60) break;
    }
    pedals(0, 0);
    run(4);
    if (c.loses)
      EXPECT_LT(CargoController::curr_res_count, 40) << c.kmh;
    else
      EXPECT_EQ(CargoController::curr_res_count, 40) << c.kmh;
  }
}

}  // namespace

namespace {

TEST_F(RoadTest, TheHudRestartFindsItsObjectsAgainAndRebindsTheCamera) {
  load();
  auto* cc = world.find("Level Controller")->get<hv::CarController>();
  cc->t_speed = nullptr;
  cc->Restart();
  EXPECT_TRUE(eng::log_contains("Restart_CarController"));
  EXPECT_TRUE(eng::log_contains("Restart_Camera"));
  EXPECT_EQ(cc->t_speed.get(), world.find("car_t_speed")->get<eng::Text>());
  EXPECT_EQ(cc->ui_crash.get(), world.find_any("ui_crash"));
}

}  // namespace
