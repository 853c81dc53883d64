// One fixed physics step (0.02 s) of a truck with loose crates: through the scene layer
// (components, the physics service's pose sync and contact delivery), beside the same
// bodies stepped in plain Bullet with nothing of ours, and a whole game frame on the test
// track with the truck's controller, HUD and chase camera.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/cargo_controller.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_service.h"
#include "engine/scene/loader.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "road/cargo_preview.h"
#include "road/wheel_vehicle.h"
#include "tests/engine/physics/truck_rig.h"

namespace {
// Measures steps of a truck loaded with crates, built once from scene objects and once directly on
// Bullet, and also whole game frames and truck spawning. The replaced operator new below counts
// allocations into one shared counter, and a benchmark reads it just before and after its timed
// loop to get a per-step figure. Both driving benchmarks take sizes, masses and crate positions
// from the same rig helpers, hold the brakes for 50 steps, drive 750 and only then start timing,
// so their times can be set side by side. A fresh rig or world is built on each call, while the
// pedal inputs are static and are put back to zero at the end.
std::atomic<long> g_allocations{0};
}  // namespace

// Array new is counted too, since its default form calls this one; direct malloc calls are not.
// The count is relaxed because only the total matters, not its order against other memory. A zero
// size asks malloc for one byte, as malloc(0) may return null, which would be taken here for a
// failure.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both delete forms must hand it to free;
// replace them together or not at all.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace eng;
constexpr float kStep = 0.02f;
constexpr float kCruise = 10.0f;  // m/s
// 500 steps of 0.02 s make 10 s of simulated time for each repetition.
constexpr int kStepsPerRun = 500;

// Gas eased off near the cruise speed, so the load stays on.
float cruise_torque(float speed) {
  // Proportional control with a ceiling: at 9.8 m/s it gives 200, at 9.5 or slower the full 500,
  // and at 10 or faster 0, never a negative torque.
  return std::clamp((kCruise - speed) * 1000.0f, 0.0f, 500.0f);
}

// The rig's road, truck and crates made of scene objects and components: the crates are
// children of the truck, as on a game truck.
struct LayerRig {
  // The world must be declared before the service that is built on it, so that it is constructed
  // first and destroyed last.
  World world;
  PhysicsService phys{world};
  Object* truck = nullptr;
  std::vector<Wheel*> wheels;
  std::vector<Object*> crates;

  explicit LayerRig(int count, float road_length = 4000.0f) {
    Object* road = world.create("road");
    auto* m = road->add<MeshCollider>();
    m->vertices = {{-40, 0, -20}, {40, 0, -20}, {40, 0, road_length}, {-40, 0, road_length}};
    // This winding makes both triangles' normals point up (+y); the plain rig lists its corners in
    // the same order.
    m->triangles = {0, 2, 1, 0, 3, 2};
    road->set_tag("ground");
    truck = world.create("Player");
    truck->set_local_position({0, 0.95f, 0});
    truck->set_tag("Player_col");
    // The collider takes full extents, hence the doubling; Bullet's box shape in PlainRig takes
    // the half extents as they are.
    truck->add<BoxCollider>()->size = rig::kChassisHalf * 2.0f;
    for (const WheelSettings& ws : rig::truck_wheels().wheels) {
      Object* w = world.create("wheel", truck);
      // The wheel object sits at the lower end of the resting suspension, rest_length below the
      // point where it joins the chassis.
      w->set_local_position(ws.connection - glm::vec3(0, ws.rest_length, 0));
      auto* wheel = w->add<Wheel>();
      wheel->radius = ws.radius;
      wheel->suspension_distance = ws.rest_length;
      wheel->max_travel = ws.max_travel;
      wheel->steers = ws.steers;
      wheels.push_back(wheel);
    }
    truck->add<RigidBody>()->mass = rig::kChassisMass;
    // This world only supplies positions and is dropped when the constructor ends; its body ids
    // mean nothing to phys.
    PhysicsWorld scratch;  // the rig's own layout of the crates
    rig::Truck t = rig::make_truck(scratch, {0, 0, 0}, count);
    for (BodyId c : t.crates) {
      Object* o = world.create("crate", truck);
      // The rig gives world positions. Set as local ones they would be offset by the truck's own
      // 0.95 height, as the crates are its children.
      o->set_world_position(scratch.position(c));
      o->add<BoxCollider>()->size = glm::vec3(2 * rig::kCrateHalf);
      o->add<RigidBody>()->mass = rig::kCrateMass;
      crates.push_back(o);
    }
  }
  // Wheels 2 and 3 get the torque and all four get the brake, so the rig must have at least four
  // wheels, in the order truck_wheels() lists them.
  void drive(float torque, float brake) {
    for (int i = 0; i < 4; ++i) {
      wheels[i]->set_motor_torque(i >= 2 ? torque : 0.0f);
      wheels[i]->set_brake_torque(brake);
    }
  }
  void step() { phys.physics_phase(world, kStep); }
  // The road runs along +z, so the z component is the forward speed.
  float speed() { return truck->get<RigidBody>()->velocity().z; }
  // Tests height alone: a crate counts while its centre is higher than the truck's origin,
  // wherever it is sideways.
  int on_bed() const {
    int n = 0;
    for (Object* c : crates) n += c->world_position().y > truck->world_position().y;
    return n;
  }
};

// The first 50 steps (1 s) settle the load on the brakes, and the next 750 (15 s) bring the truck
// to its cruise, so neither phase enters the timing.
void layer_driving(benchmark::State& state) {
  LayerRig r(static_cast<int>(state.range(0)));
  for (int i = 0; i < 50; ++i) {
    r.drive(0.0001f, 1500);
    r.step();
  }
  for (int i = 0; i < 750; ++i) {
    r.drive(cruise_torque(r.speed()), 0);
    r.step();
  }
  // Read after the warm-up, which leaves out the allocations of building and settling the rig.
  // 1500 more over 500 steps would be reported as 3.
  const long allocs = g_allocations.load();
  for (auto _ : state) {
    r.drive(cruise_torque(r.speed()), 0);
    r.step();
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(g_allocations.load() - allocs) / static_cast<double>(state.iterations());
  state.counters["crates_on_bed"] = r.on_bed();
}

// Holds the brakes for 400 steps (8 s) first, giving the bodies time to fall asleep. The timed
// steps still set the wheel inputs, so that cost is included.
void layer_parked(benchmark::State& state) {
  LayerRig r(static_cast<int>(state.range(0)), 400.0f);
  for (int i = 0; i < 400; ++i) {
    r.drive(0.0001f, 1500);
    r.step();
  }
  // Sampled before the timed loop, truck included: with 40 crates, 41 means that everything
  // sleeps.
  int asleep = r.truck->get<RigidBody>()->is_sleeping();
  for (Object* c : r.crates) asleep += c->get<RigidBody>()->is_sleeping();
  const long allocs = g_allocations.load();
  for (auto _ : state) {
    r.drive(0.0001f, 1500);
    r.step();
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(g_allocations.load() - allocs) / static_cast<double>(state.iterations());
  state.counters["bodies_asleep"] = asleep;
}

// The same road, truck and crates straight on Bullet: stock raycaster, no contact
// bookkeeping, no objects.
struct PlainRig {
  // Declaration order matters, as members are destroyed in reverse: the car and its raycaster go
  // first, then the bodies, their shapes and the mesh, then the world, and last the solver,
  // broadphase, dispatcher and configuration it points to.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btTriangleMesh road_mesh;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::unique_ptr<btDefaultVehicleRaycaster> rays;
  std::unique_ptr<btRaycastVehicle> car;
  btRigidBody* chassis = nullptr;

  // Builds a box body that this struct owns and the world only points to. The inertia is computed
  // from the mass, for with zero inertia Bullet would not let the body turn; a mass of 0 would
  // make it static. With no motion state, poses are read from the body itself.
  btRigidBody* add(btVector3 half, float mass, btVector3 at) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shapes.back().get(), inertia);
    ci.m_friction = 0.7f;
    ci.m_angularDamping = 0.05f;
    ci.m_startWorldTransform.setOrigin(at);
    bodies.push_back(std::make_unique<btRigidBody>(ci));
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }

  explicit PlainRig(int count) {
    world.setGravity({0, -9.81f, 0});
    world.getSolverInfo().m_numIterations = 10;
    world.getSolverInfo().m_solverMode |=
        SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
    road_mesh.addTriangle({-40, 0, -20}, {40, 0, 4000}, {40, 0, -20});
    road_mesh.addTriangle({-40, 0, -20}, {-40, 0, 4000}, {40, 0, 4000});
    shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(&road_mesh, true));
    btRigidBody::btRigidBodyConstructionInfo road(0, nullptr, shapes.back().get());
    road.m_friction = 0.7f;
    // The road is body 0 and the chassis added next is body 1, so crates start at index 2, which
    // plain_driving relies on when it counts them.
    bodies.push_back(std::make_unique<btRigidBody>(road));
    world.addRigidBody(bodies.back().get());
    const glm::vec3 h = rig::kChassisHalf;
    chassis = add({h.x, h.y, h.z}, rig::kChassisMass, {0, 0.95f, 0});
    rays = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 60;
    tuning.m_suspensionCompression = 6;
    tuning.m_suspensionDamping = 9;
    tuning.m_frictionSlip = 1.2f;
    tuning.m_maxSuspensionForce = 60000;
    // Bullet takes this one in centimetres: 20 is 0.2 m.
    tuning.m_maxSuspensionTravelCm = 20;
    car = std::make_unique<btRaycastVehicle>(tuning, chassis, rays.get());
    // Right is x, up is y and forward is z, matching the road's direction.
    car->setCoordinateSystem(0, 1, 2);
    for (const WheelSettings& ws : rig::truck_wheels().wheels) {
      btWheelInfo& info =
          car->addWheel({ws.connection.x, ws.connection.y, ws.connection.z}, {0, -1, 0}, {-1, 0, 0},
                        ws.rest_length, ws.radius, tuning, ws.is_front);
      info.m_rollInfluence = 0.3f;
    }
    // Registered as an action, the car has its suspension and wheel forces updated in every
    // substep of stepSimulation.
    world.addVehicle(car.get());
    PhysicsWorld scratch;
    rig::Truck t = rig::make_truck(scratch, {0, 0, 0}, count);
    for (BodyId c : t.crates) {
      const glm::vec3 p = scratch.position(c);
      add(btVector3(1, 1, 1) * rig::kCrateHalf, rig::kCrateMass, {p.x, p.y, p.z});
    }
  }
  // The world's own destructor still visits the bodies it holds, and by then the vectors have
  // freed them, so they must be taken out here.
  ~PlainRig() {
    world.removeVehicle(car.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  // Here engine is a force at the wheel, not a torque, and brake is the largest impulse per
  // substep; callers convert both.
  void step(float engine, float brake) {
    for (int i = 0; i < 4; ++i) {
      car->applyEngineForce(i >= 2 ? engine : 0, i);
      car->setBrake(brake, i);
    }
    // The 0.02 s step is split into two substeps of 0.01 s, below the limit of 4.
    world.stepSimulation(kStep, 4, 0.01f);
  }
};

void plain_driving(benchmark::State& state) {
  PlainRig p(static_cast<int>(state.range(0)));
  // Torque over radius gives a force, and times the 0.01 s substep gives the impulse setBrake
  // expects.
  for (int i = 0; i < 50; ++i) p.step(0, 1500 / rig::kWheelRadius * 0.01f);
  auto drive = [&] {
    p.step(cruise_torque(p.chassis->getLinearVelocity().z()) / rig::kWheelRadius, 0);
  };
  for (int i = 0; i < 750; ++i) drive();
  for (auto _ : state) drive();
  int on_bed = 0;
  for (size_t i = 2; i < p.bodies.size(); ++i)
    on_bed += p.bodies[i]->getWorldTransform().getOrigin().y() >
              p.chassis->getWorldTransform().getOrigin().y();
  state.counters["crates_on_bed"] = on_bed;
}

// A whole 0.02 s frame of the game on the test track: the truck's controller and its
// fixed step, the HUD, the chase camera, one physics step with its contacts.
void game_frame_test_track(benchmark::State& state) {
  prefs().open_memory();
  World world;
  PhysicsService phys(world);
  if (!world.load_scene_now("TestTrack")) {
    state.SkipWithError("no test track");
    return;
  }
  for (int i = 0; i < 30; ++i) world.run_frame(kStep);
  hv::WheelVehicle* v = world.find("Player")->get<hv::WheelVehicle>();
  // The pedals are static, shared by all vehicles, and are set again before each frame from the
  // speed the last one left.
  auto pedal = [&] {
    // Cruise at 25 km/h: gas below it, coasting on both pedals above it.
    hv::WheelVehicle::gaz = 1;
    hv::WheelVehicle::brake = v->speed > 25 ? 1.0f : 0.0f;
  };
  for (int i = 0; i < 200; ++i) {
    pedal();
    world.run_frame(kStep);
  }
  const long allocs = g_allocations.load();
  for (auto _ : state) {
    pedal();
    world.run_frame(kStep);
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations.load() - allocs) / static_cast<double>(state.iterations());
  state.counters["crates_kept"] = hv::CargoController::curr_res_count;
  // Static values outlive this world, so they are cleared for whatever runs next.
  hv::WheelVehicle::gaz = hv::WheelVehicle::brake = 0;
}

// Placing a truck model (its sixteen cargo objects, some 560 crates), loading 40 bricks
// on it and its first physics step, as a road start does; then taking it away.
void spawn_truck(benchmark::State& state) {
  prefs().open_memory();
  World world;
  PhysicsService phys(world);
  if (!world.load_scene_now("TestTrack")) {
    state.SkipWithError("no test track");
    return;
  }
  world.destroy(world.find("breed"));
  for (auto _ : state) {
    Object* t = world.spawn(TemplateRef{"Kamaz"}, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    hv::CargoPreview::load("brick", 40);
    world.run_frame(kStep);
    // Removing the truck is kept out of the time. The bodies are counted before the destroy, while
    // the truck and its load still exist.
    state.PauseTiming();
    state.counters["bodies"] = static_cast<double>(phys.bodies().body_count());
    world.destroy(t);
    world.run_frame(kStep);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(spawn_truck)->Iterations(20)->Unit(benchmark::kMillisecond);
// The argument is the number of crates. A fixed iteration count makes every repetition time the
// same stretch of the drive, and plain_driving uses the same settings.
BENCHMARK(layer_driving)
    ->Arg(0)
    ->Arg(40)
    ->Arg(80)
    ->Iterations(kStepsPerRun)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_driving)
    ->Arg(0)
    ->Arg(40)
    ->Arg(80)
    ->Iterations(kStepsPerRun)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(layer_parked)
    ->Arg(40)
    ->Iterations(kStepsPerRun)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(game_frame_test_track)
    ->Iterations(kStepsPerRun)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
