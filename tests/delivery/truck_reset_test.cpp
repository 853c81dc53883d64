// The road's "to start" button: a stuck or overturned truck goes back to where it started,
// free, with the crates still on its bed and none that had left it.
#include <glm/gtx/norm.hpp>

#include "engine/audio/audio_source.h"
#include "engine/physics/physics_components.h"
#include "road/cargo.h"
#include "road/wheel_vehicle.h"
#include "support/game_harness.h"

namespace {

using ResetTest = test::GameHarness;
using hv::CargoController;

hv::WheelVehicle& vehicle(test::GameHarness& g) {
  return g.must_find<hv::WheelVehicle>("Player");
}

// The live crates of the load (shown, not lost yet).
std::vector<hv::Cargo*> crates(test::GameHarness& g) {
  std::vector<hv::Cargo*> all, live;
  g.must_find("Player").get_all_in_children(all);
  for (hv::Cargo* c : all)
    if (!c->destroy) live.push_back(c);
  return live;
}

int on_bed(test::GameHarness& g) {
  int n = 0;
  for (hv::Cargo* c : crates(g)) n += vehicle(g).rides_on_bed(c->object().world_position());
  return n;
}

TEST_F(ResetTest, TheTruckGoesBackToTheStartWithTheCratesOnItsBedAndNotTheOneThatFellOff) {
  start_road("Road_1", "brick", 12);
  ASSERT_EQ(on_bed(*this), 12);
  run("autodrive careful");
  seconds(8);
  run("autodrive off");
  hv::WheelVehicle& v = vehicle(*this);
  ASSERT_GT(glm::distance(must_find("Player").world_position(), v.spawnPosition), 10.0f)
      << "the truck drove off";
  const int riding = on_bed(*this);
  ASSERT_GE(riding, 11);
  // One crate is thrown off beside the road: it is in the air when the player resets.
  std::vector<hv::Cargo*> live = crates(*this);
  ASSERT_FALSE(live.empty());
  eng::Object& thrown = live.front()->object();
  const glm::vec3 beside = must_find("Player").world_position() + glm::vec3(0, 4, 0) +
                           must_find("Player").right() * 15.0f;
  thrown.get<eng::RigidBody>()->move_to(beside, thrown.world_rotation());
  frames(1);
  const int kept_before = CargoController::curr_res_count;

  run("click driving_ui/but_reset");
  frames(1);
  EXPECT_LT(glm::distance(must_find("Player").world_position(), v.spawnPosition), 0.3f);
  EXPECT_LT(glm::length(must_find<eng::RigidBody>("Player").velocity()), 0.5f);
  // Where it stood at the start, the thrown crate still out where it was.
  EXPECT_GT(glm::distance(thrown.world_position(), v.spawnPosition), 10.0f);

  seconds(3);
  EXPECT_EQ(on_bed(*this), riding - 1)
      << "every crate that rode came along, the thrown one did not";
  // The thrown crate landed and is lost; no crate came back: the count never rose.
  EXPECT_EQ(CargoController::curr_res_count, kept_before - 1);
  EXPECT_LT(glm::distance(must_find("Player").world_position(), v.spawnPosition), 1.0f)
      << "standing at the start, ready to drive";
}

TEST_F(ResetTest, AfterTheRunIsOverTheButtonCannotBeReachedAndPutsNothingBack) {
  struct Case {
    const char* end;
    const char* popup;
  };
  for (Case c : {Case{"finish", "PopUp_Win"}, Case{"crash", "PopUp_Lose"}}) {
    SCOPED_TRACE(c.end);
    start_road("Road_1", "brick", 6);
    if (std::string(c.end) == "finish") {
      ASSERT_TRUE(drive("careful").finished);
    } else {
      // Run off the road at full gas until the run is lost.
      run("autodrive careful");
      seconds(3);
      run("autodrive off");
      must_find<eng::RigidBody>("Player").move_to(
          must_find("Player").world_position() + glm::vec3(0, -60, 0),
          must_find("Player").world_rotation());
      ASSERT_TRUE(run_until(5, [&] { return shown("PopUp_Lose"); }));
    }
    ASSERT_TRUE(shown(c.popup));
    EXPECT_FALSE(try_run("click driving_ui/but_reset")) << "the popup covers the button";
    const glm::vec3 at = must_find("Player").world_position();
    run("call driving_ui CarUI But_Reset");
    frames(1);
    EXPECT_LT(glm::distance(must_find("Player").world_position(), at), 1.0f);
    stop();
  }
}

// A road opened with no delivery keeps every material's load on the bed (the model as it
// is); putting the truck back shakes them all off. The count stops at zero however many land.
TEST_F(ResetTest, CratesLostWithNothingDeliveredNeverTakeTheCountBelowZero) {
  start({.scene = "Road_1", .frames = 2});
  ASSERT_EQ(CargoController::curr_res_count, 0);
  const int thuds = eng::audio_play_count("crate_lost");
  run("click driving_ui/but_reset");
  seconds(2);
  EXPECT_GT(eng::audio_play_count("crate_lost"), thuds + 3) << "the load fell off";
  EXPECT_EQ(CargoController::curr_res_count, 0);
  EXPECT_EQ(must_find<eng::Text>("car_t_cargo").text, "0") << "the truck's display says so too";
}

TEST_F(ResetTest, TheButtonSaysWhereItTakesTheTruckInBothLanguages) {
  for (const char* lang : {"eng", "rus"}) {
    start({.scene = "Road_1", .lang = lang, .frames = 2});
    EXPECT_EQ(text("driving_ui/but_reset/label"),
              std::string(lang) == "eng" ? "To start" : "На старт");
    wipe_store();  // the language chosen is stored: the next start is a new player's
  }
}

}  // namespace
