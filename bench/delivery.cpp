// The delivery run, headless:
//   build/bench/bench_delivery
// BM_RoadFrame: one whole game frame on a road (input, UI, the truck's controller, HUD
// and chase camera, the crates' watch, one physics step with its contacts when one is
// due, the store's commit) with the truck and 40 crates of bricks driving the first
// 50 s of the road with the autodriver. Frames of 1/60 s (a physics step in five frames
// out of six) and of 0.02 s (a step every frame). "worst_ms" is the slowest frame.
// BM_MapToRoad: the scene change from the town to "Road_1": the frame that unloads the
// town and loads the road (the truck spawned) and the next one (started, cargo loaded).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "app/autodrive.h"
#include "app/game_app.h"
#include "bench/bench_game.h"
#include "core/cargo_controller.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "road/wheel_vehicle.h"

namespace {
size_t g_allocs = 0;
}  // namespace
void* operator new(size_t n) {
  ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

std::string store_path() {
  return bench::store_path("bench_delivery");
}

// A player past the tutorial who bought forty crates of bricks for plot 1.
void buy_bricks() {
  hv::CargoController::load_res_name = "brick";
  hv::CargoController::load_res_count = hv::CargoController::curr_res_count = 40;
  hv::CargoController::house_id = 1;
  hv::CargoController::house_obj = eng::TemplateRef{"Стройка"};
}

std::unique_ptr<hv::GameApp> start_game(const std::string& path, const std::string& scene) {
  return bench::start_headless(path, scene, [](eng::PrefStore&) {});
}

void finish(std::unique_ptr<hv::GameApp>& app, const std::string& path) {
  if (app) hv::Autodrive::stop(app->world());
  bench::stop_headless(app, path);
}

void BM_RoadFrame(benchmark::State& state) {
  const float frame = state.range(0) == 60 ? 1.0f / 60.0f : 0.02f;
  const std::string path = store_path();
  buy_bricks();
  auto app = start_game(path, "Road_1");
  if (!app) {
    state.SkipWithError("the road did not start");
    return;
  }
  for (int i = 0; i < 30; ++i) app->frame(frame);  // started, loaded, settled
  hv::Autodrive::start(app->world(), false);
  for (int i = 0; i < 60; ++i) app->frame(frame);  // under way
  const size_t a0 = g_allocs;
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    app->frame(frame);
    worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["worst_ms"] = worst;
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocs - a0) / static_cast<double>(state.iterations());
  state.counters["crates_kept"] = hv::CargoController::curr_res_count;
  eng::Object* truck = app->world().find("Player");
  state.counters["truck_z"] = truck ? truck->world_position().z : 0.0;
  finish(app, path);
}
// 50 s of the road at 60 frames a second, 45 s at 50: the truck is driving all along.
BENCHMARK(BM_RoadFrame)->Arg(60)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoadFrame)->Arg(50)->Iterations(2250)->Unit(benchmark::kMicrosecond);

void BM_MapToRoad(benchmark::State& state) {
  const std::string path = store_path();
  auto app = start_game(path, "Map");
  if (!app) {
    state.SkipWithError("the town did not start");
    return;
  }
  for (int i = 0; i < 10; ++i) app->frame(1.0f / 60);
  eng::World& w = app->world();
  double worst = 0;
  for (auto _ : state) {
    buy_bricks();
    w.load_scene("Road_1");
    const auto t0 = Clock::now();
    app->frame(1.0f / 60);  // the town goes, the road comes, the truck is spawned
    app->frame(1.0f / 60);  // the road starts: the cargo is loaded
    worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    state.PauseTiming();
    // Loaded: the truck with its forty bricks, and no other material's load.
    if (w.scene_name() != "Road_1" || !w.find("Player") || !w.find("brick_40") ||
        w.find("cargo_coal"))
      state.SkipWithError("the road did not load with its cargo");
    w.load_scene("Map");
    app->frame(1.0f / 60);
    app->frame(1.0f / 60);
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
  finish(app, path);
}
BENCHMARK(BM_MapToRoad)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
