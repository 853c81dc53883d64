// The game's busiest scenes in a window, each beside a bare clear-and-swap of the same run:
//   xvfb-run -a -s "-screen 0 1280x720x24" env SDL_VIDEODRIVER=x11 LP_NUM_THREADS=2
//     build/bench/bench_scenes
// BM_WindowTown: the town with 35 houses built and every territory closed, no window open.
// BM_WindowTownPanning: the same town, a finger dragging the camera to and fro every frame.
// BM_WindowRoad: "Road_1" mid-drive, the autodriver at the wheel, 40 crates of bricks.
// BM_WindowGarage: the garage, the first truck turning on the turntable.
// HV_BENCH_TRUCK=NAME makes another truck the active one; HV_BENCH_SHOTS=DIR keeps each
// scene's last frame as DIR/town.png, road.png, garage.png.
// Each is a whole game frame (input, the game's steps, physics, UI, the 3D pass, swap) in
// process CPU time: the rasteriser's threads count. The summary gives each against the
// bare frame, measured the same way in a window of the same size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/autodrive.h"
#include "app/driver.h"
#include "app/game_app.h"
#include "app/window_frontend.h"
#include "bench/bench_game.h"
#include "core/cargo_controller.h"
#include "core/content.h"
#include "engine/input/input_service.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/store/pref_store.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::string store_path(const char* what) {
  return (std::filesystem::temp_directory_path() /
          ("hv_bench_scenes_" + std::string(what) + "_" + std::to_string(getpid()) + ".sqlite3"))
      .string();
}

eng::WindowSettings bench_window() {
  eng::WindowSettings ws;
  ws.vsync = false;  // measure work, not the display's pace
  ws.resizable = false;
  return ws;
}

// A player past the tutorial; `town` adds 35 finished houses (every territory stays closed).
void write_store(const std::string& path, bool town) {
  std::filesystem::remove(path);
  eng::PrefStore& p = eng::prefs();
  p.open(path);
  p.set_int("tutorial_stage", 999);
  p.set_int("tutorial_complite", 1);
  // HV_BENCH_TRUCK=NAME: the scenes with another truck active (its looks, its load, its HUD).
  if (const char* name = std::getenv("HV_BENCH_TRUCK"))
    if (const hv::TruckInfo* t = hv::truck_by_name(name)) {
      p.set_string("active_car_name", t->name);
      p.set_int("active_car_id", t->index);
    }
  if (town) bench::seed_built_town(p);
  p.close();
}

struct Game {
  std::string path;
  const char* what = "";
  std::unique_ptr<hv::GameApp> app;
  ~Game() {
    if (app) {
      hv::Autodrive::stop(app->world());
      app->quit();
      app.reset();
    }
    eng::prefs().close();
    std::filesystem::remove(path);
  }
};

// The game in a window on `scene`, running; nullptr with the reason in `why`.
std::unique_ptr<Game> start_game(const char* what, const std::string& scene, bool town,
                                 std::string& why) {
  auto g = std::make_unique<Game>();
  g->what = what;
  g->path = store_path(what);
  write_store(g->path, town);
  hv::Options o;
  o.prefs = g->path;
  o.first_scene = scene;
  g->app = std::make_unique<hv::GameApp>(o);
  auto front = hv::make_window_frontend(*g->app, why, bench_window());
  if (!front) return nullptr;
  g->app->set_frontend(std::move(front));
  if (!g->app->start()) {
    why = "the game did not start";
    return nullptr;
  }
  return g;
}

bool run(hv::GameApp& app, const std::string& script, std::string& why) {
  std::ostringstream out;
  hv::Driver d(app, out);
  if (d.run_script(script)) return true;
  why = out.str();
  return false;
}

// Each frame: `before(frame number)`, then the game's frame.
template <typename Before>
void measure(benchmark::State& state, hv::GameApp& app, const char* what, Before before) {
  const eng::FrameStats* stats = app.frontend() ? app.frontend()->frame_stats() : nullptr;
  double drawn = 0, reused = 0, redrawn = 0, frames = 0;
  for (auto _ : state) {
    before(static_cast<int>(frames));
    app.frame(kFrame);
    if (stats) {
      drawn += stats->mesh_instances;
      reused += stats->reused;
      redrawn += stats->still_redrawn;
    }
    ++frames;
  }
  // Instances drawn and taken from the still layer, per frame; frames whose layer was drawn
  // afresh.
  state.counters["drawn"] = frames > 0 ? drawn / frames : 0;
  state.counters["reused"] = frames > 0 ? reused / frames : 0;
  state.counters["redrawn"] = redrawn;
  // HV_BENCH_SHOTS=DIR keeps the last frame of each scene as DIR/<benchmark>.png.
  if (const char* dir = std::getenv("HV_BENCH_SHOTS")) {
    std::string why;
    run(app, "screenshot \"" + std::string(dir) + "/" + what + ".png\"\n", why);
  }
  if (const eng::FrameStats* s = app.frontend() ? app.frontend()->frame_stats() : nullptr) {
    state.counters["draw_calls"] = s->draw_calls;
    state.counters["triangles"] = s->triangles;
    state.counters["culled"] = s->culled;
    state.counters["ui_quads"] = s->ui_quads;
  }
}

void measure(benchmark::State& state, hv::GameApp& app, const char* what) {
  measure(state, app, what, [](int) {});
}

void BM_WindowBareFrame(benchmark::State& state) {
  std::string why;
  auto w = eng::Window::create(bench_window(), &why);
  if (!w) return state.SkipWithError(why.c_str());
  hv::register_game_content();
  auto r = eng::Renderer::create(*w, {}, &why);
  if (!r) return state.SkipWithError(why.c_str());
  for (auto _ : state) {
    r->begin_frame({0.4f, 0.6f, 0.8f, 1});
    r->end_frame();
    w->swap();
  }
}

// The town after the title, the offline income window and the camera's flight to the first
// house.
std::unique_ptr<Game> start_town(const char* what, std::string& why) {
  auto g = start_game(what, "Map", true, why);
  if (g && !run(*g->app,
                "wait 1\nclick Intro/intro/img_play/but_play\nwait 1.5\n"
                "click pop_up_offline_gross/panel/but_ok\nwait 2\n",
                why))
    g.reset();
  return g;
}

void BM_WindowTown(benchmark::State& state) {
  std::string why;
  auto g = start_town("town", why);
  if (!g) return state.SkipWithError(why.c_str());
  measure(state, *g->app, g->what);
}

void BM_WindowTownPanning(benchmark::State& state) {
  std::string why;
  auto g = start_town("town_panning", why);
  if (!g) return state.SkipWithError(why.c_str());
  // A finger down on the town, then moved 3 px a frame, 120 frames one way and back.
  if (!run(*g->app, "touch_down 7 640 420\nframes 1\n", why))
    return state.SkipWithError(why.c_str());
  measure(state, *g->app, g->what, [](int frame) {
    const int leg = frame % 240;
    const float x = 640.0f + 3.0f * static_cast<float>(leg < 120 ? leg + 1 : 240 - leg - 1);
    eng::input().inject_touch_move(7, x, 420.0f);
  });
}

void BM_WindowRoad(benchmark::State& state) {
  hv::CargoController::load_res_name = "brick";
  hv::CargoController::load_res_count = hv::CargoController::curr_res_count = 40;
  hv::CargoController::house_id = 1;
  hv::CargoController::house_obj = eng::TemplateRef{"Стройка"};
  std::string why;
  auto g = start_game("road", "Road_1", false, why);
  if (!g) return state.SkipWithError(why.c_str());
  for (int i = 0; i < 30; ++i) g->app->frame(kFrame);  // started, loaded, settled
  hv::Autodrive::start(g->app->world(), false);
  for (int i = 0; i < 60 * 18; ++i) g->app->frame(kFrame);  // about half the road
  measure(state, *g->app, g->what);
  state.counters["crates_kept"] = hv::CargoController::curr_res_count;
}

void BM_WindowGarage(benchmark::State& state) {
  std::string why;
  auto g = start_game("garage", "Garage", false, why);
  if (!g) return state.SkipWithError(why.c_str());
  for (int i = 0; i < 30; ++i) g->app->frame(kFrame);
  measure(state, *g->app, g->what);
}

BENCHMARK(BM_WindowBareFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowTown)->MeasureProcessCPUTime()->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowTownPanning)
    ->MeasureProcessCPUTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);
// 400 frames: the truck is still on its way at the end of them.
BENCHMARK(BM_WindowRoad)->MeasureProcessCPUTime()->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowGarage)->MeasureProcessCPUTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// The usual table, then each scene against the bare frame.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred) cpu_[r.run_name.function_name] = r.GetAdjustedCPUTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto bare = cpu_.find("BM_WindowBareFrame");
    if (bare == cpu_.end() || bare->second <= 0) return;
    for (const char* name :
         {"BM_WindowTown", "BM_WindowTownPanning", "BM_WindowRoad", "BM_WindowGarage"}) {
      auto it = cpu_.find(name);
      if (it != cpu_.end())
        std::printf("%-21s %6.2f x bare clear-and-swap (CPU %.3f ms vs %.3f ms)\n", name,
                    it->second / bare->second, it->second, bare->second);
    }
  }

 private:
  std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
