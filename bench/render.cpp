// Renderer cost under Mesa's software GL, at 1280x720.
// Run it in a virtual display, with two rasteriser threads:
//   xvfb-run -a -s "-screen 0 1280x720x24" env SDL_VIDEODRIVER=x11 LP_NUM_THREADS=2
//     build/bench/bench_render
// Frame benchmarks report process CPU time (the rasteriser threads included) per frame,
// and again the calling thread's CPU time alone; the summary prints each scene's cost as
// a ratio to a bare clear-and-swap frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>
#include <string>

#include "core/content.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/window.h"

namespace {

struct Context {
  std::unique_ptr<eng::Window> window;
  std::unique_ptr<eng::Renderer> renderer;
};

Context& context() {
  static Context c = [] {
    Context x;
    hv::register_game_content();  // the game's icons, as the game registers them at start
    eng::WindowSettings ws;
    ws.vsync = false;  // measure work, not the display's pace
    std::string why;
    x.window = eng::Window::create(ws, &why);
    if (!x.window) {
      std::fprintf(stderr, "bench_render: %s\n", why.c_str());
      return x;
    }
    x.renderer = eng::Renderer::create(*x.window, {}, &why);
    if (!x.renderer) std::fprintf(stderr, "bench_render: %s\n", why.c_str());
    return x;
  }();
  return c;
}

eng::Camera scene_camera() {
  eng::Camera cam;
  cam.fov_y_deg = 55;
  cam.world = eng::look_at_world({0, 18, 30}, {0, 0, 0});
  return cam;
}

void bare_frame(eng::Renderer& r, eng::Window& w) {
  r.begin_frame({0.4f, 0.6f, 0.8f, 1});
  r.end_frame();
  w.swap();
}

void BM_BareClearAndSwap(benchmark::State& state) {
  Context& c = context();
  if (!c.renderer) return state.SkipWithError("no window");
  for (auto _ : state) bare_frame(*c.renderer, *c.window);
}

void BM_TinyScene(benchmark::State& state) {
  Context& c = context();
  if (!c.renderer) return state.SkipWithError("no window");
  eng::Renderer& r = *c.renderer;
  eng::TextId a = r.create_text(), b = r.create_text();
  eng::TextStyle st;
  st.size = 28;
  r.set_text(a, "Деньги: 1500", st, {0, 0});
  r.set_text(b, "Garage", st, {0, 0});
  eng::Camera cam = scene_camera();
  r.set_still_layer(false);  // the cost of drawing it
  for (auto _ : state) {
    r.begin_frame({0.4f, 0.6f, 0.8f, 1});
    r.set_camera(cam);
    for (int i = 0; i < 4; ++i)
      r.draw_mesh(r.box(), glm::translate(glm::mat4(1), {i * 2.0f - 3, 0.5f, 0}),
                  {0.8f, 0.3f, 0.2f, 1});
    eng::UiRect panel;
    panel.pos = {20, 20};
    panel.size = {400, 120};
    panel.colour = {0, 0, 0, 0.5f};
    panel.sprite = r.sprite_id("panel");
    panel.slice = 20;
    r.draw_ui_rect(panel);
    r.draw_text(a, {40, 40}, {1, 1, 1, 1}, 1);
    r.draw_text(b, {40, 90}, {1, 1, 1, 1}, 1);
    r.end_frame();
    c.window->swap();
  }
  r.set_still_layer(true);
  r.destroy_text(a);
  r.destroy_text(b);
}

// 500 box parts (a town's worth of houses and trucks) and 200 UI elements, 60 of them texts.
// Argument: 3 = both, 1 = boxes only, 2 = interface only (to see where the time goes); + 4:
// the boxes kept by the still layer (without it, every frame draws them all).
void BM_BigScene(benchmark::State& state) {
  const bool with_boxes = state.range(0) & 1, with_ui = state.range(0) & 2;
  Context& c = context();
  if (!c.renderer) return state.SkipWithError("no window");
  eng::Renderer& r = *c.renderer;
  r.set_still_layer(state.range(0) & 4);
  std::vector<eng::TextId> texts;
  eng::TextStyle st;
  st.size = 20;
  for (int i = 0; i < 60; ++i) {
    texts.push_back(r.create_text());
    r.set_text(texts.back(), (i % 2 ? "Кирпич 12/40 " : "Revenue 3.5/sec ") + std::to_string(i), st,
               {0, 0});
  }
  std::vector<glm::mat4> models;
  for (int i = 0; i < 500; ++i) {
    float x = static_cast<float>(i % 25) * 1.6f - 20, z = static_cast<float>(i / 25) * 1.6f - 16;
    models.push_back(glm::scale(glm::translate(glm::mat4(1), {x, 0.5f + (i % 3) * 0.3f, z}),
                                {1.0f, 1.0f + (i % 4) * 0.5f, 1.0f}));
  }
  const eng::SpriteId icons[4] = {r.sprite_id("coin"), r.sprite_id("brick"), r.sprite_id("truck_3"),
                                  r.sprite_id("panel")};
  eng::Camera cam = scene_camera();
  for (auto _ : state) {
    r.begin_frame({0.4f, 0.6f, 0.8f, 1});
    r.set_camera(cam);
    for (int i = 0; i < 500 * with_boxes; ++i)
      r.draw_mesh(r.box(), models[i], {0.3f + (i % 5) * 0.1f, 0.5f, 0.7f - (i % 7) * 0.05f, 1});
    for (int i = 0; i < 140 * with_ui; ++i) {
      eng::UiRect e;
      e.pos = {static_cast<float>((i % 14) * 90 + 10), static_cast<float>((i / 14) * 70 + 10)};
      e.size = {64, 64};
      e.sprite = icons[i % 4];
      e.slice = i % 4 == 3 ? 12.0f : 0.0f;
      e.fill_mode = i % 5 == 0 ? eng::FillMode::from_left : eng::FillMode::none;
      e.fill = 0.6f;
      e.alpha = 0.9f;
      e.order = i % 3;
      r.draw_ui_rect(e);
    }
    for (int i = 0; i < 60 * with_ui; ++i)
      r.draw_text(texts[i],
                  {static_cast<float>((i % 6) * 210 + 10), static_cast<float>((i / 6) * 70 + 40)},
                  {1, 1, 1, 1}, 4);
    r.end_frame();
    c.window->swap();
  }
  state.counters["draw_calls"] = r.last_frame().draw_calls;
  state.counters["ui_quads"] = r.last_frame().ui_quads;
  for (eng::TextId t : texts) r.destroy_text(t);
  r.set_still_layer(true);
}

// What the interface costs a software rasteriser by how it covers the window: the window
// covered once by interface quads. Argument: how (see kFills), and 1 for translucent.
const char* const kFills[] = {"one quad", "100 strips", "10 x 10 tiles", "textured quad",
                              "one quad over a 3D layer"};
void BM_InterfaceFill(benchmark::State& state) {
  Context& c = context();
  if (!c.renderer) return state.SkipWithError("no window");
  eng::Renderer& r = *c.renderer;
  const int how = static_cast<int>(state.range(0));
  const float a = state.range(1) ? 0.7f : 1.0f;
  const glm::vec2 vp(r.viewport());
  eng::Camera cam = scene_camera();
  for (auto _ : state) {
    r.begin_frame({0.4f, 0.6f, 0.8f, 1});
    if (how == 4) {
      r.set_camera(cam);
      r.draw_mesh(r.box(), glm::scale(glm::mat4(1), {200, 0.1f, 200}), {0.3f, 0.6f, 0.3f, 1});
    }
    eng::UiRect e;
    e.colour = {0.2f, 0.3f, 0.4f, a};
    if (how == 1) {
      for (int i = 0; i < 100; ++i) {
        e.pos = {0, vp.y * i / 100};
        e.size = {vp.x, vp.y / 100};
        r.draw_ui_rect(e);
      }
    } else if (how == 2) {
      for (int i = 0; i < 100; ++i) {
        e.pos = {vp.x * (i % 10) / 10, vp.y * (i / 10) / 10};
        e.size = vp / 10.0f;
        r.draw_ui_rect(e);
      }
    } else {
      e.size = vp;
      if (how == 3) e.sprite = r.sprite_id("coin");
      r.draw_ui_rect(e);
    }
    r.end_frame();
    c.window->swap();
  }
  state.SetLabel(kFills[how]);
}

// Start-up: window, context, fonts, icons, shaders and the first frame on screen.
void BM_StartupToFirstFrame(benchmark::State& state) {
  context();  // keep the shared window out of the measured span
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    eng::WindowSettings ws;
    ws.vsync = false;
    std::string why;
    auto w = eng::Window::create(ws, &why);
    if (!w) return state.SkipWithError(why.c_str());
    auto r = eng::Renderer::create(*w, {}, &why);
    if (!r) return state.SkipWithError(why.c_str());
    bare_frame(*r, *w);
    std::vector<uint8_t> px;
    r->read_pixels(0, 0, 1, 1, px);  // waits until the frame is really drawn
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}

void BM_FontLoadAndPack(benchmark::State& state) {
  for (auto _ : state) {
    eng::FontLibrary f;
    f.load({});
    benchmark::DoNotOptimize(f.atlas_pixels().data());
  }
}

void BM_SpriteAtlasBuild(benchmark::State& state) {
  hv::register_game_content();  // the game's icons: the atlas a game paints
  for (auto _ : state) {
    eng::SpriteAtlas a;
    a.build();
    benchmark::DoNotOptimize(a.pixels().data());
  }
}

void BM_TextLayoutRebuild(benchmark::State& state) {
  static eng::FontLibrary f;
  if (!f.loaded()) f.load({});
  eng::TextLayout out;
  eng::TextStyle st;
  st.size = 24;
  for (auto _ : state) {
    f.layout("Для постройки дома нужно 12 досок и 40 кирпичей", st, {300, 0}, out);
    benchmark::DoNotOptimize(out.quads.data());
  }
}

BENCHMARK(BM_BareClearAndSwap)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterfaceFill)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyScene)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigScene)
    ->Arg(3)
    ->Arg(1)
    ->Arg(2)
    ->Arg(7)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
// The same, counting only the calling thread: our code plus the driver's share on it.
BENCHMARK(BM_BareClearAndSwap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigScene)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontLoadAndPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteAtlasBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLayoutRebuild)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each frame benchmark relative to the bare frame.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // With repetitions, the median stands for the benchmark.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      cpu_[r.run_name.str()] = r.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto bare = cpu_.find("BM_BareClearAndSwap/process_time");
    if (bare == cpu_.end() || bare->second <= 0) return;
    for (const char* name :
         {"BM_TinyScene/process_time", "BM_BigScene/3/process_time", "BM_BigScene/1/process_time",
          "BM_BigScene/2/process_time", "BM_BigScene/7/process_time"}) {
      auto it = cpu_.find(name);
      if (it != cpu_.end())
        std::printf("%-28s %6.2f x bare clear-and-swap (CPU %.3f ms vs %.3f ms)\n", name,
                    it->second / bare->second, it->second, bare->second);
    }
    auto bare_main = cpu_.find("BM_BareClearAndSwap"), big_main = cpu_.find("BM_BigScene/3");
    if (bare_main != cpu_.end() && big_main != cpu_.end() && bare_main->second > 0)
      std::printf("%-28s %6.2f x bare clear-and-swap (main thread CPU %.3f ms vs %.3f ms)\n",
                  "BM_BigScene/3", big_main->second / bare_main->second, big_main->second,
                  bare_main->second);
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
  context() = Context{};
  return 0;
}
