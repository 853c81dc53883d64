#include "engine/store/browser_save.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/log.h"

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
  // The file system copies every changed file of the folder into the database.
  EM_ASM({
    var started = Date.now();
    FS.syncfs(false, function(err) {
      if (!err) Module.hvSaveWrittenAt = started;
      Module._hv_browser_save_written(err ? 1 : 0);
    });
  });
}

}  // namespace

void mount(void (*done)(bool ok)) {
  state().mounted = done;
  EM_ASM(
      {
        var dir = UTF8ToString($0);
        try {
          FS.mkdir(dir);
        } catch (e) {
        }
        FS.mount(IDBFS, {}, dir);
        FS.syncfs(true, function(err) {
          // Files kept in localStorage as the page went away, newer than the database's copy.
          var restored = 0;
          var key = "haulville-save:" + dir;
          try {
            var kept = JSON.parse(localStorage.getItem(key) || "null");
            if (kept && kept.files) {
              Object.keys(kept.files).forEach(function(name) {
                var path = dir + "/" + name;
                var now = null;
                try {
                  now = FS.stat(path);
                } catch (e) {
                }
                if (now && now.mtime.getTime() >= kept.stamp) return;
                var text = atob(kept.files[name]);
                var bytes = new Uint8Array(text.length);
                for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
                FS.writeFile(path, bytes);
                restored = 1;
              });
            }
            localStorage.removeItem(key);
          } catch (e) {
          }
          Module._hv_browser_save_mounted(err ? 0 : 1, restored);
        });
      },
      kFolder);
}

void keep_now() {
  // A write-out started now may not finish before the page is gone; localStorage writes at
  // once. The files changed since the last finished write-out go there too.
  EM_ASM(
      {
        var dir = UTF8ToString($0);
        var since = Module.hvSaveWrittenAt || 0;
        var key = "haulville-save:" + dir;
        try {
          var files = {};
          var count = 0;
          FS.readdir(dir).forEach(function(name) {
            if (name == "." || name == "..") return;
            var st = FS.stat(dir + "/" + name);
            if (!FS.isFile(st.mode) || st.size > 1048576 || st.mtime.getTime() < since) return;
            var b = FS.readFile(dir + "/" + name);
            var text = "";
            for (var i = 0; i < b.length; i += 32768)
              text += String.fromCharCode.apply(null, b.subarray(i, i + 32768));
            files[name] = btoa(text);
            ++count;
          });
          if (count)
            localStorage.setItem(key, JSON.stringify({stamp : Date.now(), files : files}));
        } catch (e) {
        }
      },
      kFolder);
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
