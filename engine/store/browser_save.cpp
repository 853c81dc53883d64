#include "engine/store/browser_save.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/log.h"

// web/library_save.js: IndexedDB through IDBFS, and localStorage as the page goes away.
extern "C" {
void hv_save_mount(const char* folder);
void hv_save_write();
void hv_save_keep(const char* folder);
}

namespace eng::browser_save {
namespace {

struct State {
  bool dirty = false;      // changes in memory that no write-out has taken yet
  bool running = false;    // a write-out is on its way to IndexedDB
  bool urgent = false;     // start the next one the moment the running one ends
  double dirty_since = 0;  // seconds, of the first change not yet taken
  int done = 0;
  void (*mounted)(bool) = nullptr;
  bool reported = false;
};

State& state() {
  static State s;
  return s;
}

double now_s() {
  return emscripten_get_now() / 1000.0;
}

void start_write() {
  State& s = state();
  s.dirty = false;
  s.urgent = false;
  s.running = true;
  hv_save_write();
}

}  // namespace

void mount(void (*done)(bool ok)) {
  state().mounted = done;
  hv_save_mount(kFolder);
}

void keep_now() {
  hv_save_keep(kFolder);
}

void note_written() {
  State& s = state();
  if (!s.dirty) s.dirty_since = now_s();
  s.dirty = true;
}

void tick() {
  State& s = state();
  if (!s.running && s.dirty && (s.urgent || now_s() - s.dirty_since >= kMaxDelaySeconds))
    start_write();
}

void flush_now() {
  State& s = state();
  s.urgent = true;
  if (!s.running && s.dirty) start_write();
}

int writes_done() {
  return state().done;
}

bool pending() {
  return state().dirty || state().running;
}

}  // namespace eng::browser_save

extern "C" {
EMSCRIPTEN_KEEPALIVE void hv_browser_save_mounted(int ok, int restored) {
  auto& s = eng::browser_save::state();
  if (!ok) eng::log_problem("Preference store: the browser's saved data cannot be read");
  if (restored) eng::browser_save::note_written();  // into the database with the next write-out
  if (s.mounted) s.mounted(ok != 0);
}

EMSCRIPTEN_KEEPALIVE void hv_browser_save_written(int failed) {
  auto& s = eng::browser_save::state();
  s.running = false;
  if (failed) {
    s.dirty = true;  // try again a second later
    s.dirty_since = eng::browser_save::now_s() + 1.0;
    s.urgent = false;
    if (!s.reported)
      eng::log_problem("Preference store: writing to the browser's storage failed; retrying");
    s.reported = true;
  } else {
    ++s.done;
  }
  if (s.dirty && s.urgent) eng::browser_save::start_write();
}
}
#endif
