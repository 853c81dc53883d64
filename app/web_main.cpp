// The browser's main: the same game as app/main.cpp, driven by the page's frame callback.
// Nothing here blocks or sleeps: the save folder is read in before the game starts, frames run
// one per browser frame, and the driver's `wait` / `frames` run a few frames per browser frame.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "app/window_frontend.h"
#include "engine/audio/audio_device.h"
#include "engine/platform/device.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "engine/store/browser_save.h"
#include "engine/store/pref_store.h"

namespace hv {
namespace {

// Work of the driver's queued frames in one browser frame, so the page keeps answering.
constexpr double kDriverBudgetMs = 12.0;

struct Page {
  Options opts;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<Driver> driver;
  std::ostringstream out;  // the driver's JSON lines
  int queued_frames = 0;   // of the driver's `wait` / `frames`
  double last_ms = 0;
  bool started = false;
  bool hidden = false;
  bool realtime = true;  // false: only the driver moves the game (tests)
  long long frames = 0;
  double frame_ms = 0;           // time spent inside the game's frames (benchmarks)
  int insets[4] = {0, 0, 0, 0};  // safe-area insets: left, top, right, bottom (CSS pixels)
};

Page& page() {
  static auto* p = new Page;  // lives as long as the page
  return *p;
}

void set_ready() {
  EM_ASM({
    if (Module.onGameReady) Module.onGameReady();
  });
}

// The safe area from the browser's insets and the window's size of this moment.
void apply_safe_area() {
  const int* in = page().insets;
  int w = eng::screen_width(), h = eng::screen_height();
  if (in[0] <= 0 && in[1] <= 0 && in[2] <= 0 && in[3] <= 0)
    eng::set_safe_area({});
  else
    eng::set_safe_area({in[0], in[1], w - in[0] - in[2], h - in[1] - in[3]});
}

void tick() {
  Page& p = page();
  if (!p.started) return;
  apply_safe_area();
  double now = emscripten_get_now();
  if (p.queued_frames > 0) {
    // Scripted frames keep their fixed step, as in a --script run, only spread out.
    do {
      double t0 = emscripten_get_now();
      p.driver->frames(1);
      p.frame_ms += emscripten_get_now() - t0;
      --p.queued_frames;
      ++p.frames;
    } while (p.queued_frames > 0 && emscripten_get_now() - now < kDriverBudgetMs);
    p.last_ms = emscripten_get_now();
  } else if (p.realtime) {
    float dt = static_cast<float>(std::clamp((now - p.last_ms) / 1000.0, 0.0, 0.25));
    p.last_ms = now;
    if (p.app->frontend()) p.app->frontend()->pump();
    p.app->frame(dt);
    p.frame_ms += emscripten_get_now() - now;
    ++p.frames;
  }
  if (p.frames == 1) set_ready();
  eng::browser_save::tick();
  if (p.app->quitting()) {
    // A quit from the game or the driver: the store is written and the page stops the game.
    eng::browser_save::flush_now();
    eng::browser_save::keep_now();
    emscripten_cancel_main_loop();
  }
}

void start_game(bool save_ok) {
  Page& p = page();
  p.app = std::make_unique<GameApp>(p.opts);
  std::string why;
  auto front = make_window_frontend(*p.app, why);
  if (!front) {
    eng::log_problem("haulville: " + why);
    EM_ASM(
        {
          if (Module.onGameFailed) Module.onGameFailed(UTF8ToString($0));
        },
        why.c_str());
    return;
  }
  p.app->set_frontend(std::move(front));
  // The first scene fits itself to the safe area as it wakes: read the insets before it.
  EM_ASM({
    if (Module.readSafeArea) Module.readSafeArea();
  });
  apply_safe_area();
  if (!p.app->start()) {
    EM_ASM({
      if (Module.onGameFailed) Module.onGameFailed("the first scene did not load");
    });
    return;
  }
  p.driver = std::make_unique<Driver>(*p.app, p.out);
  p.driver->defer_frames([](int n) { page().queued_frames += n; });
  p.last_ms = emscripten_get_now();
  p.started = true;
}

// The page goes to the background or comes back: the pause step (which also commits the
// store durably, and so starts a write-out), then the main loop holds until it is shown.
void set_hidden(bool hidden) {
  Page& p = page();
  if (!p.started || hidden == p.hidden) return;
  p.hidden = hidden;
  if (p.app->frontend()) p.app->frontend()->set_paused(hidden);
  if (hidden) {
    eng::prefs().commit_durable();
    eng::browser_save::flush_now();
    eng::browser_save::keep_now();
    emscripten_pause_main_loop();
  } else {
    p.last_ms = emscripten_get_now();  // the time away is no frame's time
    emscripten_resume_main_loop();
  }
}

}  // namespace
}  // namespace hv

extern "C" {

// web/library_audio.js: pulls in what SDL's audio needs in the page.
void hv_audio_support();

// One driver command; its JSON line (also for commands that print nothing: "value" null).
EMSCRIPTEN_KEEPALIVE const char* hv_drive(const char* line) {
  static std::string result;
  hv::Page& p = hv::page();
  std::string cmd = line ? line : "";
  if (!p.started) {
    result = eng::Json{{"cmd", cmd}, {"error", "the game has not started"}}.dump();
  } else if (p.queued_frames > 0) {
    result = eng::Json{{"cmd", cmd},
                       {"error", "busy: " + std::to_string(p.queued_frames) +
                                     " frames of an earlier command still to run"}}
                 .dump();
  } else {
    p.out.str("");
    p.out.clear();
    bool ok = p.driver->run_line(cmd);
    result = p.out.str();
    while (!result.empty() && result.back() == '\n') result.pop_back();
    if (result.empty())
      result = ok ? eng::Json{{"cmd", cmd}, {"value", nullptr}}.dump()
                  : eng::Json{{"cmd", cmd}, {"error", "failed"}}.dump();
  }
  return result.c_str();
}

// Driver frames still to run (0: the last command is done).
EMSCRIPTEN_KEEPALIVE int hv_queued_frames() {
  return hv::page().queued_frames;
}

// Frames run since the start (tests see whether the game moves).
EMSCRIPTEN_KEEPALIVE double hv_frames() {
  return static_cast<double>(hv::page().frames);
}

// Milliseconds spent inside the game's frames since the start (benchmarks).
EMSCRIPTEN_KEEPALIVE double hv_frame_ms() {
  return hv::page().frame_ms;
}

EMSCRIPTEN_KEEPALIVE void hv_set_realtime(int on) {
  hv::page().realtime = on != 0;
  hv::page().last_ms = emscripten_get_now();
}

EMSCRIPTEN_KEEPALIVE void hv_set_hidden(int hidden) {
  hv::set_hidden(hidden != 0);
}

// The page is going away (reload, closed tab): everything to IndexedDB now.
EMSCRIPTEN_KEEPALIVE void hv_page_hide() {
  hv::Page& p = hv::page();
  if (!p.started) return;
  if (p.app->frontend()) p.app->frontend()->set_paused(true);
  eng::prefs().commit_durable();
  eng::browser_save::flush_now();
  eng::browser_save::keep_now();
}

// The first touch, click or key: browsers let sound start only from one.
EMSCRIPTEN_KEEPALIVE void hv_first_gesture() {
  hv_audio_support();
  if (!eng::AudioDevice::is_open()) eng::AudioDevice::open(eng::AudioMode::device);
}

// The browser's safe-area insets, in window (CSS) pixels.
EMSCRIPTEN_KEEPALIVE void hv_set_safe_area(int left, int top, int right, int bottom) {
  int* in = hv::page().insets;
  in[0] = left;
  in[1] = top;
  in[2] = right;
  in[3] = bottom;
  hv::apply_safe_area();
}

// Write-outs to IndexedDB finished, and whether changes still wait for one.
EMSCRIPTEN_KEEPALIVE int hv_save_writes() {
  return eng::browser_save::writes_done();
}
EMSCRIPTEN_KEEPALIVE int hv_save_pending() {
  return eng::browser_save::pending() ? 1 : 0;
}

}  // extern "C"

int main(int argc, char** argv) {
  std::string error;
  auto opts = hv::parse_options(argc, argv, error);
  if (!opts) {
    std::cerr << "haulville: " << error << "\n";
    return 2;
  }
  opts->headless = false;
  opts->sound_after_gesture = true;
  eng::set_log_verbose(opts->verbose);
  hv::page().opts = *opts;
  eng::browser_save::mount(&hv::start_game);
  emscripten_set_main_loop(&hv::tick, 0, 0);
  return 0;
}
