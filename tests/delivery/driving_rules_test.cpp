// The delivery run as a player drives it, on the real roads with the real trucks: the
// world is bounded, the speeds are the rated ones, the brake backs up at walking pace, the
// truck holds still after the finish, and care pays with every truck and the loads the
// resource shop sells.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/car_charasteristic.h"
#include "core/content.h"
#include "engine/physics/physics_components.h"
#include "road/road_bounds.h"
#include "road/wheel_vehicle.h"
#include "support/content_lists.h"
#include "support/game_harness.h"
#include "support/road_run.h"

namespace {

class Driving : public test::GameHarness {
 protected:
  // A player past the tutorial whose active truck is `truck`.
  void own(const std::string& truck) {
    const hv::TruckInfo* t = hv::truck_by_name(truck);
    ASSERT_NE(t, nullptr) << truck;
    seed([&](eng::PrefStore& p) {
      p.set_string("active_car_name", t->name);
      p.set_int("active_car_id", t->index);
      p.set_int("tutorial_stage", 999);
      p.set_int("tutorial_complite", 1);
    });
  }
  hv::WheelVehicle& vehicle() { return must_find<hv::WheelVehicle>("Player"); }
  hv::RoadBounds& bounds() { return must_find_first<hv::RoadBounds>(); }
  float rated_speed() {
    return game_part<hv::CarCharasteristic>().speed_of(hv::GameController::active_car_id);
  }
  // Holds the pedals (1 or 0) as the on-screen buttons would.
  static void pedals(float gaz, float brake) {
    hv::WheelVehicle::gaz = gaz;
    hv::WheelVehicle::brake = brake;
  }
  // The centre of a UI element in window pixels, as "X Y" for a touch there.
  std::string at(const char* path) {
    app().ui().layout(world());
    const eng::UiItem* it = app().ui().item_of(must_find(path).id());
    if (!it) {
      ADD_FAILURE() << path << " is not laid out";
      return "0 0";
    }
    const glm::vec2 c = it->rect.centre();
    return std::to_string(c.x) + " " + std::to_string(c.y);
  }
  // Puts the truck somewhere else at once, at rest.
  void place(const glm::vec3& at, const glm::quat& turn) {
    eng::RigidBody& rb = must_find<eng::RigidBody>("Player");
    rb.move_to(at, turn);
    rb.set_velocity(glm::vec3(0.0f));
    rb.set_angular_velocity(glm::vec3(0.0f));
  }
};

// ---- a bounded world

// Off the road the truck used to reach the ground's edge and fall for ever: now the run
// ends with the lose popup, well before the edge, on every road.
using Bounds = Driving;
class BoundsOnEveryRoad : public Driving, public ::testing::WithParamInterface<std::string> {};

TEST_P(BoundsOnEveryRoad, DrivingOffTheRoadToTheEdgeEndsTheRun) {
  own("breed");
  start_road(GetParam(), "brick", 0);
  // Turned away from the road (every road starts heading +z and first bends either way:
  // away is across the start, to whichever side the road does not go).
  const glm::vec3 at = must_find("Player").world_position();
  const float side = bounds().area_max.x - at.x > at.x - bounds().area_min.x ? 1.0f : -1.0f;
  place(at, glm::angleAxis(glm::radians(-90.0f * side), glm::vec3(0, 1, 0)));
  pedals(1, 0);
  float lowest = 1e9f;
  const bool ended = run_until(90, [&] {
    lowest = std::min(lowest, must_find("Player").world_position().y);
    return shown("PopUp_Lose");
  });
  EXPECT_TRUE(ended) << "the truck drove on for 90 s";
  EXPECT_EQ(bounds().reason, "out of bounds");
  EXPECT_GT(lowest, bounds().area_min.y) << "it fell off the world";
}

INSTANTIATE_TEST_SUITE_P(Roads, BoundsOnEveryRoad, ::testing::ValuesIn(test::road_scenes()),
                         [](const auto& info) { return info.param; });

// Lying on its side or roof, hanging with no wheel on the ground, under the ground: the
// run ends after the time each case allows, not before.
TEST_F(Bounds, ATruckThatCannotGoOnEndsTheRun) {
  struct Case {
    const char* what;
    glm::vec3 lift;  // from where it stands
    glm::quat turn;
    bool held;    // kept where it was put (no physics moves it)
    float after;  // seconds until the popup
    const char* reason;
  };
  const glm::vec3 forward(0, 0, 1);
  const Case cases[] = {
      {"on its side",
       {0, 1.5f, 0},
       glm::angleAxis(glm::radians(90.0f), forward),
       false,
       2.0f,
       "on its side"},
      {"on its roof",
       {0, 2.0f, 0},
       glm::angleAxis(glm::radians(180.0f), forward),
       false,
       2.0f,
       "on its side"},
      {"hanging in the air",
       {0, 3.0f, 0},
       glm::quat(1, 0, 0, 0),
       true,
       3.0f,
       "no wheel on the ground"},
      {"under the ground", {0, -10.0f, 0}, glm::quat(1, 0, 0, 0), true, 0.0f, "below the ground"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    own("breed");
    start_road("Road_1", "brick", 0);
    const glm::vec3 at = must_find("Player").world_position();
    must_find<eng::RigidBody>("Player").set_kinematic(c.held);
    place(at + c.lift, c.turn);
    // It lands (or hangs) first; the time runs from there.
    const double t0 = world().time().now();
    const bool ended = run_until(c.after + 3.0f, [&] { return shown("PopUp_Lose"); });
    const double took = world().time().now() - t0;
    EXPECT_TRUE(ended);
    EXPECT_LE(took, c.after + 2.0f);
    // Rolled over, the crash zone on the cab's roof may touch the ground first: a crash too.
    if (bounds().crashed || c.after == 0) {
      EXPECT_EQ(bounds().reason, c.reason);
      EXPECT_GE(took, c.after);
    }
  }
}

// A truck that stands on its wheels, or drives on the road, does not end the run.
TEST_F(Bounds, ATruckOnItsWheelsGoesOn) {
  own("breed");
  start_road("Road_1", "brick", 0);
  seconds(6);  // standing, no pedal
  pedals(1, 0);
  seconds(4);  // under way
  EXPECT_FALSE(shown("PopUp_Lose"));
  EXPECT_FALSE(bounds().crashed);
}

// ---- believable speeds

// On a long flat straight, full gas: the top speed is the rated one within 5 % (the breed
// used to reach 83 km/h rated 60, the Hummer 127 rated 95); then the brake stops the
// truck and backs it up at walking pace (the breed used to reverse to 121 km/h).
class EveryTruck : public Driving, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryTruck, TopSpeedIsTheRatedOneAndTheBrakeBacksUpAtWalkingPace) {
  own(GetParam());
  start_road("FlatTrack", "brick", 0);
  const float rated = rated_speed();
  pedals(1, 0);
  float top = 0, held = 0;
  run_until(30, [&] {
    top = std::max(top, vehicle().speed);
    held = vehicle().speed >= rated * 0.97f ? held + 1.0f / 60.0f : 0.0f;
    // Two seconds at its top speed, or room left to stop short of the finish.
    return held >= 2.0f || must_find("Player").world_position().z > 380.0f;
  });
  const float cruising = vehicle().speed;
  pedals(0, 1);
  float backwards = 0;
  bool stopped = false;
  run_until(30, [&] {
    stopped = stopped || vehicle().speed < 0.5f;
    backwards = std::max(backwards, -vehicle().speed);
    return false;
  });
  std::printf("[figures] %s rated %.0f: top %.1f, cruising %.1f, backing up %.1f km/h\n",
              GetParam().c_str(), rated, top, cruising, backwards);
  EXPECT_LE(top, rated * 1.05f);
  EXPECT_GE(cruising, rated * 0.95f);
  EXPECT_TRUE(stopped);
  EXPECT_LE(backwards, 15.0f);
  EXPECT_GE(backwards, 8.0f);
}

INSTANTIATE_TEST_SUITE_P(Trucks, EveryTruck, ::testing::ValuesIn(test::truck_names()),
                         [](const auto& info) {
                           std::string n;
                           for (char ch : info.param) n += std::isalnum(ch) ? ch : '_';
                           return n;
                         });

// The garage's upgrades show on the road: a speed upgrade raises the top speed by its
// step, a power upgrade gets the truck to speed sooner.
TEST_F(Driving, UpgradesShowOnTheRoad) {
  struct Run {
    float top = 0;    // km/h
    float to_40 = 0;  // seconds from a standstill to 40 km/h
  };
  auto drive = [&](int speed_levels, int power_levels) {
    own("breed");
    start_road("FlatTrack", "brick", 0);
    auto& table = game_part<hv::CarCharasteristic>();
    // As the garage's upgrades leave the table (3 km/h and 3 % of the power a level).
    for (int i = 0; i < speed_levels; ++i) table.car_speed[0] += 3.0f;
    for (int i = 0; i < power_levels; ++i) table.car_power[0] += table.car_power[0] * 0.03f;
    hv::WheelVehicle::change_stats = true;
    seconds(0.1f);
    Run r;
    pedals(1, 0);
    const double t0 = world().time().now();
    run_until(30, [&] {
      if (r.to_40 == 0 && vehicle().speed >= 40.0f)
        r.to_40 = static_cast<float>(world().time().now() - t0);
      r.top = std::max(r.top, vehicle().speed);
      return must_find("Player").world_position().z > 380.0f;
    });
    pedals(0, 0);
    return r;
  };
  const Run plain = drive(0, 0), faster = drive(5, 0), stronger = drive(0, 5);
  std::printf(
      "[figures] breed top %.1f / %.1f km/h after 5 speed levels; 0-40 km/h %.2f / "
      "%.2f s after 5 power levels\n",
      plain.top, faster.top, plain.to_40, stronger.to_40);
  EXPECT_NEAR(faster.top, plain.top * 75.0f / 60.0f, 75.0f * 0.05f);
  ASSERT_GT(plain.to_40, 0.0f);
  EXPECT_LT(stronger.to_40, plain.to_40 * 0.95f);
}

// After the finish, the pedals let go, the truck comes to a stop and stays there (it used
// to drive backwards on its own behind the win popup, up to -185 km/h).
TEST_F(Driving, AfterTheFinishTheTruckHoldsStill) {
  own("breed");
  start_road("Road_1", "brick", 0);
  run("autodrive reckless");
  ASSERT_TRUE(run_until(60, [&] { return shown("PopUp_Win"); }));
  run("autodrive off");
  float fastest_back = 0;
  run_until(8, [&] {
    fastest_back = std::max(fastest_back, -vehicle().speed);
    return false;
  });
  const glm::vec3 then = must_find("Player").world_position();
  run_until(10, [&] {
    fastest_back = std::max(fastest_back, -vehicle().speed);
    return false;
  });
  EXPECT_TRUE(vehicle().parked);
  EXPECT_LT(fastest_back, 1.0f);
  EXPECT_LT(glm::distance(then, must_find("Player").world_position()), 0.05f);
}

// ---- two-finger driving

// A phone player holds a pedal with one thumb and steers with the other: two touches at
// once, each with its own finger id (on some phones an id is a large 64-bit number, and
// two fingers' ids can share their low 32 bits). Lifting one finger lifts only its button.
TEST_F(Driving, TwoFingersHoldTwoButtonsAndEachLiftsOnlyItsOwn) {
  struct Case {
    const char* what;
    const char* first;   // held first, by finger `a`
    const char* second;  // held next, by finger `b`
    std::string a, b;
    bool lift_second;         // which finger lets go first
    float gaz, brake, steer;  // held by the finger that stays
  };
  const std::string wide = "4294967303";  // 2^32 + 7: the same low bits as 7
  const Case cases[] = {
      {"gas and left, the steering finger lifts", "driving_ui/but_gaz", "driving_ui/but_left", "7",
       wide, true, 1, 0, 0},
      {"gas and left, the gas finger lifts", "driving_ui/but_gaz", "driving_ui/but_left", "7", wide,
       false, 0, 0, -1},
      {"brake and right", "driving_ui/but_brake", "driving_ui/but_right", "1", "2", true, 0, 1, 0},
      {"left, then right over it; left lifts", "driving_ui/but_left", "driving_ui/but_right", "3",
       "4", false, 0, 0, 1},
  };
  own("breed");
  start_road("FlatTrack", "brick", 0);
  auto held = [] {
    return std::to_string(hv::WheelVehicle::gaz) + " " + std::to_string(hv::WheelVehicle::brake) +
           " " + std::to_string(hv::WheelVehicle::steer);
  };
  auto as_held = [](float gaz, float brake, float steer) {
    return std::to_string(gaz) + " " + std::to_string(brake) + " " + std::to_string(steer);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("touch_down " + c.a + " " + at(c.first));
    seconds(0.5f);
    run("touch_down " + c.b + " " + at(c.second));
    seconds(0.5f);
    const std::string both = held();  // gas, brake, steering
    run("touch_up " + (c.lift_second ? c.b : c.a));
    seconds(0.2f);
    EXPECT_EQ(held(), as_held(c.gaz, c.brake, c.steer)) << "with both held: " << both;
    run("touch_up " + (c.lift_second ? c.a : c.b));
    seconds(0.2f);
    EXPECT_EQ(held(), as_held(0, 0, 0)) << "both fingers are up";
  }
}

// Gas held by one thumb while the other steers: the truck goes and turns.
TEST_F(Driving, GasWithOneFingerAndSteeringWithAnotherTurnsTheTruck) {
  own("breed");
  start_road("FlatTrack", "brick", 0);
  run("touch_down 7 " + at("driving_ui/but_gaz"));
  seconds(2);
  const float x0 = must_find("Player").world_position().x;
  run("touch_down 4294967303 " + at("driving_ui/but_right"));
  seconds(1.5f);
  EXPECT_EQ(hv::WheelVehicle::gaz, 1.0f) << "the gas is still held";
  EXPECT_EQ(hv::WheelVehicle::steer, 1.0f);
  EXPECT_GT(vehicle().speed, 15.0f);
  EXPECT_GT(must_find("Player").world_position().x, x0 + 0.5f) << "it turned right";
  run("touch_up 4294967303");
  run("touch_up 7");
  seconds(0.2f);
}

// ---- care pays

// Per truck size, a one-layer load and a stacked one, each the most the resource shop
// sells that truck: careful keeps 95 % within 60 s, reckless loses some within 30 s (the
// breed with its 20 bricks used to keep 20 of 20 reckless; careful took 74 to 86 s).
struct Load {
  const char* size;  // the size class, its first truck of the table drives
  const char* material;
  bool stacked;
};
struct CareCase {
  Load load;
  std::string road;
};

void PrintTo(const CareCase& c, std::ostream* os) {
  *os << c.load.size << " truck, " << c.load.material << " on " << c.road;
}

std::vector<CareCase> care_cases() {
  const Load loads[] = {
      {"small", "brick", false}, {"small", "wood", true},  {"medium", "marble", false},
      {"medium", "brick", true}, {"big", "cement", false}, {"big", "brick", true},
  };
  std::vector<CareCase> out;
  for (const Load& l : loads)
    for (const std::string& r : test::road_scenes()) out.push_back({l, r});
  return out;
}

class CarePays : public Driving, public ::testing::WithParamInterface<CareCase> {};

TEST_P(CarePays, CarefulKeepsTheLoadAndRecklessLosesSome) {
  const CareCase& c = GetParam();
  const hv::TruckInfo* truck = nullptr;
  for (const hv::TruckInfo& t : hv::content().trucks)
    if (t.size_class == c.load.size) {
      truck = &t;
      break;
    }
  ASSERT_NE(truck, nullptr) << "no " << c.load.size << " truck";
  const int material = hv::resource_index_of(c.load.material);
  own(truck->name);
  start_road(c.road, c.load.material, 0);
  const int load = test::sellable_full_load(truck->index, material);
  ASSERT_GT(load, 1);

  auto run_once = [&](bool reckless) {
    own(truck->name);
    start_road(c.road, c.load.material, load);
    // The load lies as it says: one layer, or more.
    eng::Object& cargo = must_find(hv::resource_at(material)->cargo_object);
    float low = 1e9f, high = -1e9f;
    for (size_t i = 0; i < cargo.child_count(); ++i)
      if (eng::Object* crate = cargo.child(i); crate && crate->active_self()) {
        low = std::min(low, crate->local_position().y);
        high = std::max(high, crate->local_position().y);
      }
    EXPECT_EQ(high - low > 0.05f, c.load.stacked) << "layers of " << c.load.material;
    return test::autodrive_run(app(), reckless);
  };
  const test::RoadRun careful = run_once(false);
  const test::RoadRun reckless = run_once(true);
  std::printf(
      "[figures] %s with %d %s on %s: careful %s %.1f s %d kept, reckless %s %.1f s %d "
      "kept\n",
      truck->name.c_str(), load, c.load.material, c.road.c_str(), careful.outcome(),
      careful.seconds, careful.kept, reckless.outcome(), reckless.seconds, reckless.kept);
  EXPECT_TRUE(careful.finished) << careful.reason;
  EXPECT_GE(careful.kept * 20, load * 19);
  EXPECT_LE(careful.seconds, 60.0f);
  EXPECT_TRUE(reckless.finished || reckless.crashed);
  EXPECT_LT(reckless.kept, load);
  EXPECT_LE(reckless.seconds, 30.0f);
}

INSTANTIATE_TEST_SUITE_P(Loads, CarePays, ::testing::ValuesIn(care_cases()), [](const auto& info) {
  const CareCase& c = info.param;
  return std::string(c.load.size) + "_" + c.load.material + "_" + c.road;
});

// ---- every load arrives in part at full gas

// As found, tall armchairs and light paint buckets on a 3 cm rail came off at full gas on
// every road: a reckless player kept 2 of 501 buckets and 0 of 2644 armchairs in 12 h.
// Each material, the full load of the truck every player has for free, at full gas over
// every road: some of it arrives.
class HardDriving : public Driving, public ::testing::WithParamInterface<std::string> {};

TEST_P(HardDriving, SomeOfEveryLoadArrivesAtFullGas) {
  const hv::TruckInfo* truck = nullptr;
  for (const hv::TruckInfo& t : hv::content().trucks)
    if (t.free_from_start) {
      truck = &t;
      break;
    }
  ASSERT_NE(truck, nullptr) << "no truck is free from the start";
  const std::string& material = GetParam();
  own(truck->name);
  start_road(test::road_scenes().front(), material, 0);
  const int full = test::sellable_full_load(truck->index, hv::resource_index_of(material));
  ASSERT_GT(full, 0);
  int kept = 0;
  for (const std::string& road : test::road_scenes()) {
    own(truck->name);
    start_road(road, material, full);
    kept += test::autodrive_run(app(), true).kept;
  }
  EXPECT_GT(kept, 0) << full << " " << material << " on every road";
}

std::vector<std::string> hard_driving_cases() {
  std::vector<std::string> out = {"paint", "furniture"};
  for (const hv::ResourceInfo& m : hv::content().materials)
    if (std::find(out.begin(), out.end(), m.code) == out.end()) out.push_back(m.code);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Materials, HardDriving, ::testing::ValuesIn(hard_driving_cases()),
                         [](const auto& info) { return info.param; });

// As found, the road trucks of the middle size had an open flatbed: at full gas the 8.5 t
// truck kept 0 of every full load of cement on every road, and a reckless player who had
// bought it lost 17108 of 17294 crates of rock in 12 h. Their low rail keeps part of a
// heavy load driven hard (the tractor's farm trailer stays open).
struct HeavyLoad {
  const char* truck;
  const char* material;
};

void PrintTo(const HeavyLoad& c, std::ostream* os) {
  *os << c.truck << " with " << c.material;
}

class RoadTruckAtFullGas : public Driving, public ::testing::WithParamInterface<HeavyLoad> {};

TEST_P(RoadTruckAtFullGas, SomeOfAHeavyLoadArrives) {
  const HeavyLoad& c = GetParam();
  const hv::TruckInfo* truck = hv::truck_by_name(c.truck);
  ASSERT_NE(truck, nullptr) << c.truck;
  own(truck->name);
  start_road(test::road_scenes().front(), c.material, 0);
  const int full = test::sellable_full_load(truck->index, hv::resource_index_of(c.material));
  ASSERT_GT(full, 0);
  int kept = 0;
  for (const std::string& road : test::road_scenes()) {
    own(truck->name);
    start_road(road, c.material, full);
    kept += test::autodrive_run(app(), true).kept;
  }
  EXPECT_GT(kept, 0) << full << " " << c.material << " on every road";
}

INSTANTIATE_TEST_SUITE_P(MiddleSize, RoadTruckAtFullGas,
                         ::testing::Values(HeavyLoad{"Zil", "cement"}, HeavyLoad{"Zil", "rock"},
                                           HeavyLoad{"Mercedec", "rock"},
                                           HeavyLoad{"Unimog", "rock"}),
                         [](const auto& info) {
                           return std::string(info.param.truck) + "_" + info.param.material;
                         });

// ---- hard, but on the road

// Full gas throughout, a fast truck flies off the road at the first sharp turn (the 8.5 t
// truck went 49 m beyond the edge of the second road with bricks). The hard driver floors
// it too and brakes only ahead of what would throw it off: it stays on the road, finishes,
// and is still well faster than the careful one.
struct FastTruckCase {
  const char* truck;
  const char* road;
};

void PrintTo(const FastTruckCase& c, std::ostream* os) {
  *os << c.truck << " on " << c.road;
}

class HardOnTheRoad : public Driving, public ::testing::WithParamInterface<FastTruckCase> {};

TEST_P(HardOnTheRoad, BrakesOnlyToStayOnTheRoad) {
  const FastTruckCase& c = GetParam();
  const hv::TruckInfo* truck = hv::truck_by_name(c.truck);
  ASSERT_NE(truck, nullptr) << c.truck;
  own(truck->name);
  start_road(c.road, "brick", 0);
  const int load = test::sellable_full_load(truck->index, hv::resource_index_of("brick"));
  auto drive = [&](bool reckless, bool keep) {
    own(truck->name);
    start_road(c.road, "brick", load);
    return test::autodrive_run(app(), reckless, 150.0f, keep);
  };
  const test::RoadRun wild = drive(true, false), hard = drive(true, true),
                      careful = drive(false, false);
  std::printf(
      "[figures] %s with %d bricks on %s: full gas %.1f m off the road, hard %.1f m off "
      "in %.1f s (%d kept), careful %.1f s\n",
      c.truck, load, c.road, wild.off_road_m, hard.off_road_m, hard.seconds, hard.kept,
      careful.seconds);
  EXPECT_GT(wild.off_road_m, 5.0f) << "full gas no longer leaves this road: pick another case";
  EXPECT_TRUE(hard.finished) << hard.reason;
  EXPECT_LT(hard.off_road_m, 1.0f);
  EXPECT_TRUE(careful.finished) << careful.reason;
  EXPECT_LT(hard.seconds, careful.seconds * 0.8f);
}

INSTANTIATE_TEST_SUITE_P(FastTrucks, HardOnTheRoad,
                         ::testing::Values(FastTruckCase{"Zil", "Road_2"},
                                           FastTruckCase{"T-1000", "Road_3"},
                                           FastTruckCase{"Gazelle", "Road_3"}),
                         [](const auto& info) {
                           std::string n = std::string(info.param.truck) + "_" + info.param.road;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
