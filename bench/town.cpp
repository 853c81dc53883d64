// One frame of the town with 35 finished houses earning and every window closed, headless.
//   build/bench/bench_town --benchmark_min_time=0.5
// BM_TownFrame is the whole frame (input, UI layout and events, the game's steps, timed
// sequences, tweens, the store's commit). BM_TownGameSteps runs only what the game adds
// to it: the frame and late steps of the town's components and the earnings sequences'
// ticks, by running the same world with the UI and store services detached.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "app/game_app.h"
#include "bench/bench_game.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "engine/ui/ui_system.h"
#include "town/house_controller.h"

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

std::string store_path() {
  return bench::store_path("bench_town");
}

// Every plot bought, built and earning, each with one open requirement.
void write_town(const std::string& path) {
  std::filesystem::remove(path);
  eng::PrefStore& p = eng::prefs();
  p.open(path);
  p.set_int("tutorial_complite", 1);
  bench::seed_built_town(p);
  p.close();
}

std::unique_ptr<hv::GameApp> start_town(const std::string& path) {
  hv::Options o;
  o.headless = true;
  o.prefs = path;
  auto app = std::make_unique<hv::GameApp>(o);
  if (!app->start()) return nullptr;
  for (int i = 0; i < 120; ++i) app->frame(1.0f / 60);  // past the camera's flight
  return app;
}

int built_houses(eng::World& w) {
  int n = 0;
  for (int id = 0; id < 35; ++id)
    if (eng::Object* o = w.find_any("Place_" + std::to_string(id)))
      if (auto* h = o->get<hv::HouseController>(); h && h->house_build) ++n;
  return n;
}

void BM_TownFrame(benchmark::State& state) {
  std::string path = store_path();
  write_town(path);
  auto app = start_town(path);
  if (!app) {
    state.SkipWithError("the town did not start");
    return;
  }
  state.counters["houses"] = built_houses(app->world());
  size_t a0 = g_allocs;
  int64_t frames = 0;
  for (auto _ : state) {
    app->frame(1.0f / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocs - a0) / static_cast<double>(frames);
  app->quit();
  app.reset();
  eng::prefs().close();
  std::filesystem::remove(path);
}
BENCHMARK(BM_TownFrame)->Unit(benchmark::kMicrosecond);

void BM_TownGameSteps(benchmark::State& state) {
  std::string path = store_path();
  write_town(path);
  auto app = start_town(path);
  if (!app) {
    state.SkipWithError("the town did not start");
    return;
  }
  eng::World& w = app->world();
  state.counters["houses"] = built_houses(w);
  // The frame loop without the platform's services: what remains is the game's own work
  // (and the loop's bookkeeping, measured alone by bench_engine's empty frame).
  w.remove_service(&app->ui());
  size_t a0 = g_allocs;
  int64_t frames = 0;
  for (auto _ : state) {
    w.run_frame(1.0f / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocs - a0) / static_cast<double>(frames);
  w.add_service(&app->ui());
  app->quit();
  app.reset();
  eng::prefs().close();
  std::filesystem::remove(path);
}
BENCHMARK(BM_TownGameSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
