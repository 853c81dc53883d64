// Start-up to the first rendered frame: the game's window client against a minimal
// SDL + GL program that opens a window and draws one frame. Needs a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" env SDL_VIDEODRIVER=x11 build/bench/bench_startup
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/game_app.h"
#include "app/window_frontend.h"
#include "engine/store/pref_store.h"

namespace {

void BM_MinimalWindowFirstFrame(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    // Timing starts before SDL's video subsystem comes up, so its set-up cost counts too.
    auto t0 = clock::now();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // These attributes affect only windows and contexts created later, so they precede
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* w = SDL_CreateWindow("minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     1280, 720, SDL_WINDOW_OPENGL);
    SDL_GLContext ctx = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!ctx) {
      state.SkipWithError("no GL window");
      break;
    }
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using Finish = void (*)();
    // SDL_GL_CreateContext has just made the context current, which looking up and calling GL
    // functions relies on.
    auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
    clear_color(0.2f, 0.3f, 0.4f, 1);
    clear(0x4000);  // colour buffer
    // Blocks until the clear has been executed; without it the time could cover only queued
    // commands.
    finish();
    SDL_GL_SwapWindow(w);
    state.SetIterationTime(std::chrono::duration<double>(clock::now() - t0).count());
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    // Shuts video down again so that the next iteration pays for a fresh start.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}
BENCHMARK(BM_MinimalWindowFirstFrame)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_GameFirstFrame(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = clock::now();
    {
      hv::Options o;
      // Nothing here deletes this store, so later iterations open the one left by earlier ones.
      o.prefs = "/tmp/hv_bench_startup_window.sqlite3";
      hv::GameApp app(o);
      std::string why;
      auto front = hv::make_window_frontend(app, why);
      if (!front) {
        state.SkipWithError(why.c_str());
        break;
      }
      // The front end is built from the app, then handed to it before start, so start already runs
      // with it in place.
      app.set_frontend(std::move(front));
      if (!app.start()) state.SkipWithError("start failed");
      app.frame(1.0f / 60);  // the first frame is drawn and presented
      state.SetIterationTime(std::chrono::duration<double>(clock::now() - t0).count());
    }
    // The inner block has ended, so the app is already destroyed when the global store closes.
    eng::prefs().close();
  }
}
BENCHMARK(BM_GameFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
