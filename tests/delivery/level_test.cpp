// A road's set-up (the active truck at the spawn place, its stats) and the restart of a
// lost run for a video.
#include "core/car_charasteristic.h"
#include "road/car_camera_follow.h"
#include "road/car_controller.h"
#include "road/level_controller.h"
#include "road/wheel_vehicle.h"
#include "support/game_harness.h"

namespace {

using DeliveryTest = test::GameHarness;

using hv::CargoController;
using hv::GameController;
using hv::WheelVehicle;

TEST_F(DeliveryTest, TheActiveTruckIsSpawnedByNameAtTheSpawnPlace) {
  seed([](eng::PrefStore& p) {
    p.set_string("active_car_name", "Kamaz");
    p.set_int("active_car_id", 10);
  });
  bought("brick", 40);
  start({.scene = "Road_2"});
  eng::Object* truck = world().find("Kamaz(Clone)");
  ASSERT_NE(truck, nullptr);
  EXPECT_EQ(world().find("breed(Clone)"), nullptr);
  eng::Object* spawn = &must_find("spawn_pos");
  EXPECT_LT(glm::distance(truck->world_position(), spawn->world_position()), 1e-3f);
  EXPECT_GT(glm::dot(truck->forward(), spawn->forward()), 0.999f);
  eng::Object* tagged = world().find_with_tag("Player");
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(tagged->name(), "Kamaz");
  // The table's stats reach the controller 0.2 s after the start, held while time stands.
  WheelVehicle* v = &must_find<WheelVehicle>("Kamaz(Clone)/Player");
  v->max_speed = v->power = 1;
  world().time().set_scale(0);
  seconds(1);
  EXPECT_FALSE(eng::log_contains("New Stats"));
  world().time().set_scale(1);
  seconds(0.1f);
  EXPECT_FALSE(eng::log_contains("New Stats"));
  EXPECT_FLOAT_EQ(v->power, 1.0f);
  seconds(0.2f);
  EXPECT_TRUE(eng::log_contains("test"));
  EXPECT_TRUE(eng::log_contains("New Stats"));
  const auto& table = game_part<hv::CarCharasteristic>();
  EXPECT_FLOAT_EQ(v->max_speed, table.speed_of(10));
  EXPECT_FLOAT_EQ(v->power, table.power_of(10));
}

TEST_F(DeliveryTest, ATruckNameWithNoModelSpawnsNothingAndTheRoadStillRuns) {
  seed([](eng::PrefStore& p) { p.set_string("active_car_name", "Tesla"); });
  start_road("Road_1", "brick", 10);
  EXPECT_EQ(world().find_with_tag("Player"), nullptr);
  EXPECT_EQ(world().find("Player"), nullptr);
  EXPECT_TRUE(eng::log_contains("no truck model named \"Tesla\""));
  seconds(1);  // HUD, camera and cargo do without a truck
  EXPECT_EQ(scene(), "Road_1");
}

// Crashed with crates lost: the lose popup's restart (video watched) brings the road
// back with the count bought for the run.
TEST_F(DeliveryTest, ARestartAfterALostRunRestoresTheBoughtCount) {
  start_road("Road_3", "brick", 30);
  // Lose crates and turn the truck over beside the road.
  eng::Object* body = truck();
  for (int n = 21; n <= 30; ++n)
    world()
        .find("brick_" + std::to_string(n))
        ->get<eng::RigidBody>()
        ->move_to(body->world_position() + glm::vec3(15, 2, 0), glm::quat(1, 0, 0, 0));
  body->get<eng::RigidBody>()->move_to(body->world_position() + glm::vec3(20, 3, 0),
                                       glm::quat(glm::radians(glm::vec3(0, 0, 180))));
  ASSERT_TRUE(run_until(6, [&] { return shown("PopUp_Lose"); }));
  seconds(1);
  EXPECT_LT(CargoController::curr_res_count, 25);
  EXPECT_EQ(must_find<eng::Text>("PopUp_Lose/panel/cargo/t_res_count").text, "-30");
  EXPECT_EQ(must_find<eng::Image>("PopUp_Lose/panel/cargo/img_res").sprite.name, "brick");

  // A video closed early grants nothing.
  run("ad close\nclick PopUp_Lose/panel/but_restart\nwait 0.2");
  EXPECT_EQ(prefs().get_string("ads_placement"), "level_restart");
  EXPECT_EQ(prefs().get_int("restart"), 0);
  EXPECT_TRUE(shown("PopUp_Lose"));
  // Watched to the end: the road starts again.
  CargoController::curr_res_count = 2;
  run("ad complete\nclick PopUp_Lose/panel/but_restart\nwait 0.5");
  EXPECT_EQ(scene(), "Road_3");
  EXPECT_FALSE(shown("PopUp_Lose"));
  EXPECT_EQ(CargoController::load_res_count, 30);
  EXPECT_EQ(CargoController::curr_res_count, 30);
  EXPECT_EQ(prefs().get_int("restart"), 0);
  EXPECT_TRUE(eng::log_contains("load_res"));
  std::vector<int> crates;
  for (int n = 1; n <= 40; ++n)
    if (world().find("brick_" + std::to_string(n))) crates.push_back(n);
  EXPECT_EQ(crates.size(), 30u);
  EXPECT_EQ(crates.back(), 30);
  EXPECT_EQ(world().find_all_with_tag("Player").size(), 1u);
  EXPECT_FLOAT_EQ(world().time().scale(), 1.0f);
}

TEST_F(DeliveryTest, TheRKeyOnTheLosePopupAsksForTheRestartVideo) {
  start_road("Road_1", "cement", 8);
  CargoController::curr_res_count = 3;
  run("key R\nwait 0.2");
  EXPECT_NE(prefs().get_string("ads_placement"), "level_restart");  // no popup, no key
  must_find("PopUp_Lose").set_active(true);
  run("wait 0.1\nad complete\nkey R\nwait 0.5");
  EXPECT_EQ(prefs().get_string("ads_placement"), "level_restart");
  EXPECT_EQ(scene(), "Road_1");
  EXPECT_FALSE(shown("PopUp_Lose"));
  EXPECT_EQ(CargoController::curr_res_count, 8);
}

TEST_F(DeliveryTest, TheTopBarsRestartButtonStartsTheRoadAgainForAVideo) {
  start_road("Road_2", "iron", 9);
  CargoController::curr_res_count = 4;
  run("ad complete\nclick UI_end_to_end/bar/but_restart\nwait 0.5");
  EXPECT_EQ(prefs().get_string("ads_placement"), "level_restart");
  EXPECT_EQ(scene(), "Road_2");
  EXPECT_EQ(CargoController::curr_res_count, 9);
  EXPECT_NE(world().find("iron_9"), nullptr);
  EXPECT_EQ(world().find("iron_10"), nullptr);
  // The map button leaves the run for the town.
  run("click UI_end_to_end/bar/but_map");
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Map");
}

// The restart's own steps, seen in a road that the build list does not hold (so the
// scene is not reloaded under them): the new truck, its HUD, camera and stats.
TEST_F(DeliveryTest, RestartPutsANewTruckOnTheRoadAndRebindsItAfterHalfASecond) {
  start_road("Road_1", "brick", 20);
  eng::ObjectId first = must_find("breed(Clone)").id();
  world().time().set_scale(0);
  CargoController::curr_res_count = 20;
  prefs().set_int("load_res_count", 20);
  prefs().set_int("curr_res_count", 20);
  world().set_build_list({"Map", "Garage"});
  auto* lc = &must_find<hv::LevelController>("Level Controller");
  lc->Restart();
  EXPECT_EQ(prefs().get_int("restart"), 1);
  EXPECT_FLOAT_EQ(world().time().scale(), 1.0f);
  run("frames 1");
  EXPECT_EQ(world().get(first), nullptr);  // the old truck went whole
  eng::Object* truck = world().find("breed(Clone)");
  ASSERT_NE(truck, nullptr);
  EXPECT_LT(glm::distance(truck->world_position(), must_find("spawn_pos").world_position()), 0.5f);
  auto* v = &must_find<WheelVehicle>("Player");
  v->max_speed = v->power = 1;
  seconds(0.6f);
  auto* cc = &must_find<hv::CarController>("Level Controller");
  EXPECT_EQ(cc->player.get(), world().find_with_tag("Player"));
  EXPECT_EQ(cc->t_cargo.object(), world().find("car_t_cargo"));
  auto* follow = &must_find<hv::CarCameraFollow>("Main Camera");
  EXPECT_EQ(follow->car.get(), world().find_with_tag("Player"));
  EXPECT_FLOAT_EQ(v->max_speed, game_part<hv::CarCharasteristic>().speed_of(0));
  EXPECT_FLOAT_EQ(v->power, game_part<hv::CarCharasteristic>().power_of(0));
  EXPECT_EQ(prefs().get_int("restart"), 0);  // the cargo was loaded again from the snapshot
  EXPECT_TRUE(eng::log_contains("load_res"));
}

}  // namespace
