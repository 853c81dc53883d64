// One fixed physics step (0.02 s) of a driving truck with loose crates on its bed,
// through our physics layer and, for comparison, in plain Bullet.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/truck_rig.h"

namespace {

// Incremented by the replaced operator new below; a benchmark reads it before and after its timed
// loop and divides the difference by the iterations. Memory taken straight from malloc is not
// counted.
std::atomic<long> g_allocations{0};

}  // namespace

// A zero-size request asks malloc for 1 byte, since malloc(0) may return null and would then be
// reported as out of memory. The deletes below must pair with this and use free.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace eng;
constexpr float kStep = 0.02f;
constexpr float kSpeed = 10.0f;
constexpr int kStepsPerRun = 500;

// Gas eased off near the cruise speed, so the load stays; the game's idle pedal when parked.
float cruise_torque(float speed) {
  // Full torque up to 9.5, then a linear fade to zero at 10: a speed of 9.8 gives 200, and
  // anything faster gives 0, not a negative torque.
  return std::clamp((kSpeed - speed) * 1000.0f, 0.0f, 500.0f);
}
void cruise(PhysicsWorld& w, const rig::Truck& t) {
  rig::drive(w, t, cruise_torque(w.velocity(t.chassis).z));
}
void park(PhysicsWorld& w, const rig::Truck& t) {
  for (int i = 0; i < 4; ++i) w.set_brake_torque(t.car, i, 0);
  rig::drive(w, t, 0.0001f, 1500);
}

void ours_driving(benchmark::State& state) {
  const int crates = static_cast<int>(state.range(0));
  PhysicsWorld w;
  rig::make_long_road(w, 4000);
  rig::Truck t = rig::make_truck(w, {0, 0, 0}, crates);
  // One simulated second parked lets the truck and crates settle before any gas is given.
  for (int i = 0; i < 50; ++i) {
    park(w, t);
    w.step(kStep);
  }
  // 750 steps are 15 simulated seconds, kept outside the timing so that the loop measures steady
  // cruising.
  for (int i = 0; i < 750; ++i) {  // up to speed
    cruise(w, t);
    w.step(kStep);
  }
  // Read after the warm-up, so building the world and the first growth of its buffers stay out of
  // the per-step figure.
  const long allocs = g_allocations.load();
  for (auto _ : state) {
    cruise(w, t);
    w.step(kStep);
    benchmark::DoNotOptimize(w.contact_begins().size());
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(g_allocations.load() - allocs) / static_cast<double>(state.iterations());
  // Read after the last step: a count below the benchmark's argument means that the timed truck
  // had lost part of its load.
  state.counters["crates_on_bed"] = rig::crates_on_bed(w, t);
  state.counters["chassis_y"] = w.position(t.chassis).y;
}

void ours_parked(benchmark::State& state) {
  PhysicsWorld w;
  rig::make_road(w);
  rig::Truck t = rig::make_truck(w, {0, 0, 0}, static_cast<int>(state.range(0)));
  // Eight simulated seconds at rest give the bodies time to fall asleep before timing starts.
  for (int i = 0; i < 400; ++i) {
    park(w, t);
    w.step(kStep);
  }
  // Chassis and crates together, so 40 crates can give at most 41. Taken before the timed loop, it
  // describes the state the loop starts from.
  int asleep = w.is_sleeping(t.chassis);
  for (BodyId c : t.crates) asleep += w.is_sleeping(c);
  const long allocs = g_allocations.load();
  for (auto _ : state) {
    park(w, t);
    w.step(kStep);
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(g_allocations.load() - allocs) / static_cast<double>(state.iterations());
  state.counters["bodies_asleep"] = asleep;
}

// The same road, truck and crates built straight on Bullet: stock raycaster, no contact
// bookkeeping, no handles.
struct PlainWorld {
  // Member order matters: the world points at the four members above it, so they must be built
  // first and destroyed last.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btTriangleMesh road_mesh;
  // Bodies point at these shapes and the shapes may point at road_mesh, so declaring mesh, shapes,
  // bodies in this order destroys the users first.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::unique_ptr<btDefaultVehicleRaycaster> rays;
  std::unique_ptr<btRaycastVehicle> car;
  btRigidBody* chassis = nullptr;

  // Adds a box given by its half extents. The returned pointer stays valid as the vector grows,
  // because the body itself is on the heap.
  btRigidBody* add(btVector3 half, float mass, btVector3 at) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    btVector3 inertia(0, 0, 0);
    // Mass 0 means a static body to Bullet, which needs no inertia.
    if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shapes.back().get(), inertia);
    ci.m_friction = 0.7f;
    ci.m_angularDamping = 0.05f;
    ci.m_startWorldTransform.setOrigin(at);
    bodies.push_back(std::make_unique<btRigidBody>(ci));
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }

  explicit PlainWorld(int crates) {
    world.setGravity({0, -9.81f, 0});
    world.getSolverInfo().m_numIterations = 10;
    world.getSolverInfo().m_solverMode |=
        SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
    // Two triangles make one flat strip at height 0, 80 wide and running along z from -20 to 4000,
    // both wound to face up.
    road_mesh.addTriangle({-40, 0, -20}, {40, 0, 4000}, {40, 0, -20});
    road_mesh.addTriangle({-40, 0, -20}, {-40, 0, 4000}, {40, 0, 4000});
    shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(&road_mesh, true));
    btRigidBody::btRigidBodyConstructionInfo road(0, nullptr, shapes.back().get());
    road.m_friction = 0.7f;
    bodies.push_back(std::make_unique<btRigidBody>(road));
    world.addRigidBody(bodies.back().get());
    // The order of adding is relied on later: the road is body 0, the chassis body 1, and the
    // crates start at 2.
    chassis = add({rig::kChassisHalf.x, rig::kChassisHalf.y, rig::kChassisHalf.z},
                  rig::kChassisMass, {0, 0.95f, 0});
    rays = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 60;
    tuning.m_suspensionCompression = 6;
    tuning.m_suspensionDamping = 9;
    tuning.m_frictionSlip = 1.2f;
    tuning.m_maxSuspensionForce = 60000;
    tuning.m_maxSuspensionTravelCm = 20;
    car = std::make_unique<btRaycastVehicle>(tuning, chassis, rays.get());
    // Axis indices for right, up and forward: x, y and z.
    car->setCoordinateSystem(0, 1, 2);
    for (const WheelSettings& ws : rig::truck_wheels().wheels) {
      btWheelInfo& info =
          car->addWheel({ws.connection.x, ws.connection.y, ws.connection.z}, {0, -1, 0}, {-1, 0, 0},
                        ws.rest_length, ws.radius, tuning, ws.is_front);
      info.m_rollInfluence = 0.3f;
    }
    world.addVehicle(car.get());
    // Same places as the rig's loader puts them.
    PhysicsWorld scratch;
    // This second world is never stepped; it exists only to read the crates' starting positions
    // and goes away with the constructor.
    rig::Truck t = rig::make_truck(scratch, {0, 0, 0}, crates);
    for (BodyId c : t.crates) {
      const glm::vec3 p = scratch.position(c);
      add(btVector3(1, 1, 1) * rig::kCrateHalf, rig::kCrateMass, {p.x, p.y, p.z});
    }
  }
  ~PlainWorld() {
    // The car and bodies are destroyed before the world, being declared after it, so they are
    // taken out here while the world's pointers to them are still valid.
    world.removeVehicle(car.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void step(float engine, float brake) {
    for (int i = 0; i < 4; ++i) {
      // Wheels 2 and 3 drive, while the brake acts on all four.
      car->applyEngineForce(i >= 2 ? engine : 0, i);
      car->setBrake(brake, i);
    }
    // Each call covers 0.02 s as two Bullet substeps of 0.01 s, within the limit of 4.
    world.stepSimulation(kStep, 4, 0.01f);
  }
};

void plain_driving(benchmark::State& state) {
  PlainWorld p(static_cast<int>(state.range(0)));
  // Bullet takes the brake as an impulse per substep: torque over radius gives a force, times the
  // 0.01 s substep.
  for (int i = 0; i < 50; ++i) p.step(0, 1500 / rig::kWheelRadius * 0.01f);
  auto drive = [&] {
    // Engine input is a force in Bullet, hence torque over radius with no time factor.
    p.step(cruise_torque(p.chassis->getLinearVelocity().z()) / rig::kWheelRadius, 0);
  };
  for (int i = 0; i < 750; ++i) drive();
  for (auto _ : state) drive();
  int on_bed = 0;
  // Skips road and chassis; a crate counts as on the bed while its centre is higher than the
  // chassis's centre.
  for (size_t i = 2; i < p.bodies.size(); ++i)
    on_bed += p.bodies[i]->getWorldTransform().getOrigin().y() >
              p.chassis->getWorldTransform().getOrigin().y();
  state.counters["crates_on_bed"] = on_bed;
  state.counters["chassis_y"] = p.chassis->getWorldTransform().getOrigin().y();
}

}  // namespace

// The fixed iteration count makes each repetition time the same 10 simulated seconds, in a world
// built anew.
BENCHMARK(ours_driving)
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
BENCHMARK(ours_parked)
    ->Arg(40)
    ->Iterations(kStepsPerRun)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
