// Frame-loop costs: an empty headless frame, 1000 timed sequences with 1000 tweens,
// and start-up of the headless runner to its first frame; the clean-up of a scene that
// fails at its last object and of many top objects destroyed one by one (both linear).
//   build/bench/bench_engine --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "app/game_app.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

namespace {
// Counts heap allocations so the steady-state figure can be reported.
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

void BM_EmptyFrame(benchmark::State& state) {
  eng::World w;
  w.run_frame(1.0f / 60);
  for (auto _ : state) w.run_frame(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame);

class Ticker : public eng::Component {
 public:
  int n = 0;
  eng::Sequence Loop() {
    for (;;) {
      co_await eng::wait_seconds(0.05f);
      ++n;
    }
  }
  static void describe(eng::TypeBuilder<Ticker>&) {}
};
ENG_COMPONENT(Ticker);

void BM_ThousandSequencesAndTweens(benchmark::State& state) {
  eng::World w;
  std::vector<eng::Object*> objs;
  for (int i = 0; i < 1000; ++i) {
    eng::Object* o = w.create("t" + std::to_string(i));
    Ticker* t = o->add<Ticker>();
    t->start_sequence(t->Loop());
    objs.push_back(o);
  }
  auto restart_tweens = [&] {
    for (eng::Object* o : objs)
      eng::tween_local_position(*o, {1e6f, 0, 0}, 1e6f, eng::Ease::QuadOut);
  };
  restart_tweens();
  w.run_frame(1.0f / 60);
  size_t before = g_allocs;
  size_t frames = 0;
  for (auto _ : state) {
    w.run_frame(1.0f / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocs - before) / static_cast<double>(frames ? frames : 1);
  state.counters["sequences"] = static_cast<double>(w.running_sequences());
  state.counters["tweens"] = static_cast<double>(w.tweens().count());
}
BENCHMARK(BM_ThousandSequencesAndTweens);

// Game code looks objects up by name at the moment of use, often every frame.
void BM_FindByName(benchmark::State& state) {
  eng::World w;
  for (int i = 0; i < 3000; ++i) w.create("obj_" + std::to_string(i));
  w.create("GameController");
  size_t before = g_allocs;
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.find("GameController"));
    ++n;
  }
  state.counters["allocs_per_find"] =
      static_cast<double>(g_allocs - before) / static_cast<double>(n ? n : 1);
}
BENCHMARK(BM_FindByName);

// A scene of N top objects (one name for all) whose last one is broken: the build stops
// and takes everything it made away again.
void BM_FailedSceneCleanup(benchmark::State& state) {
  const auto n = state.range(0);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("hv_bench_fail_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/Many.json") << R"({"objects": [{"generate": {"count": )" << n - 1
                                          << R"(, "name": "r"}, "object": {}}, {"name": 5}]})";
  const std::string old = eng::data_dir();
  eng::set_data_dir(dir.string());
  eng::clear_data_cache();
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<eng::World>();
    std::vector<eng::DataProblem> problems;
    state.ResumeTiming();
    {
      eng::World::DestroyScope scope(*w);
      w->begin_build();
      if (eng::build_scene(*w, "Many", problems)) state.SkipWithError("the scene loaded");
      w->end_build();
    }
    state.PauseTiming();
    if (!w->roots().empty()) state.SkipWithError("objects of the failed scene are left");
    w.reset();
    state.ResumeTiming();
  }
  eng::set_data_dir(old);
  eng::clear_data_cache();
  std::filesystem::remove_all(dir);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FailedSceneCleanup)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// N top objects destroyed one by one, oldest first, then deleted at the frame's end.
void BM_DestroyManyTopObjects(benchmark::State& state) {
  const auto n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<eng::World>();
    std::vector<eng::Object*> objs;
    for (int64_t i = 0; i < n; ++i) objs.push_back(w->create("r"));
    state.ResumeTiming();
    for (eng::Object* o : objs) w->destroy(o);
    w->run_frame(1.0f / 60);
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyManyTopObjects)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    hv::Options o;
    o.headless = true;
    o.prefs = "/tmp/hv_bench_startup.sqlite3";
    hv::GameApp app(o);
    if (!app.start()) state.SkipWithError("start failed");
    app.frame(1.0f / 60);
    state.PauseTiming();
    eng::prefs().close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
