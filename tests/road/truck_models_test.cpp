// The truck models, one per row of data/trucks.json: what the other parts of the game look
// up in them, and that each stands on its wheels and carries its load.
#include <string>

#include "app/autodrive.h"
#include "core/cargo_controller.h"
#include "core/resource_catalogue.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/loader.h"
#include "road/cargo_preview.h"
#include "road/wheel_vehicle.h"
#include "support/content_lists.h"
#include "tests/road/road_fixture.h"

namespace {

// Replaces the test track's truck with another model, placed where it stood.
eng::Object* swap_truck(eng::World& w, const std::string& name) {
  w.destroy(w.find("breed"));
  eng::Object* t = w.spawn(eng::TemplateRef{name}, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  hv::CargoPreview::load("brick", 40);
  return t;
}

TEST_F(RoadTest, EveryTruckModelHasWhatTheGameLooksUp) {
  load();
  for (const std::string& name : test::truck_names()) {
    SCOPED_TRACE(name);
    eng::Object* t = swap_truck(world, name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), name + "(Clone)");
    eng::Object* player = t->find_child("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->tag(), "Player_col");
    EXPECT_NE(player->get<hv::WheelVehicle>(), nullptr);
    EXPECT_NE(player->get<eng::RigidBody>(), nullptr);
    eng::Object* tagged = world.find_with_tag("Player");
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->parent(), player);
    EXPECT_EQ(tagged->name(), hv::truck_by_name(name)->tagged_name);
    if (name == "maz") {
      EXPECT_EQ(tagged->name(), "maz(Clone)") << "the name its camera row is keyed by";
    }
    for (const char* hud : {"car_t_speed", "car_t_cargo", "car_canvas", "res_img"})
      EXPECT_NE(world.find(hud), nullptr) << hud;
    // The sixteen cargo objects and their numbered crates, all there before a load hides any.
    for (const hv::ResourceInfo& r : hv::resource_catalogue()) {
      eng::Object* cargo = player->find_child(std::string(r.cargo_object));
      ASSERT_NE(cargo, nullptr) << r.cargo_object;
      EXPECT_EQ(static_cast<int>(cargo->child_count()), r.crate_count) << r.cargo_object;
      EXPECT_NE(cargo->find_child(std::string(r.crate_prefix) + std::to_string(r.crate_count)),
                nullptr);
      EXPECT_EQ(cargo->find_child(std::string(r.crate_prefix) + std::to_string(r.crate_count + 1)),
                nullptr);
    }
    world.destroy(t);
    run(1.0f / 60.0f);
    // Put the track's own truck back for the next round.
    world.spawn(eng::TemplateRef{"breed"}, {0, 0, 0}, glm::quat(1, 0, 0, 0))->set_name("breed");
  }
}

TEST_F(RoadTest, EveryTruckStandsOnItsWheelsWithAFullLoad) {
  load();
  for (const std::string& name : test::truck_names()) {
    SCOPED_TRACE(name);
    eng::Object* t = swap_truck(world, name);
    run(1.5f);
    hv::WheelVehicle* v = truck();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->IsGrounded());
    EXPECT_LT(std::abs(v->speed), 0.5f);
    EXPECT_EQ(hv::CargoController::curr_res_count, 40);
    // Every brick still above the bed.
    const float bed = player()->world_position().y;
    for (int n = 1; n <= 40; ++n) {
      eng::Object* b = world.find("brick_" + std::to_string(n));
      ASSERT_NE(b, nullptr);
      EXPECT_GT(b->world_position().y, bed) << n;
    }
    // And it drives off.
    pedals(1, 0);
    run(2);
    pedals(0, 0);
    EXPECT_GT(player()->world_position().z, 2.0f);
    world.destroy(t);
    run(1.0f / 60.0f);
    world.spawn(eng::TemplateRef{"breed"}, {0, 0, 0}, glm::quat(1, 0, 0, 0))->set_name("breed");
  }
}

// One truck of each size drives the whole track with care and keeps its bricks.
TEST_F(RoadTest, CarefulDrivesOfOtherSizesKeepTheirBricks) {
  for (const char* name : {"maz", "Kamaz"}) {
    SCOPED_TRACE(name);
    load();
    swap_truck(world, name);
    run(0.5f);
    hv::Autodrive::start(world, false);
    run(75);
    hv::Autodrive::stop(world);
    EXPECT_EQ(hv::CargoController::curr_res_count, 40);
    EXPECT_GT(player()->world_position().x, 60.0f);
  }
}

}  // namespace
