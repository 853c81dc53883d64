#pragma once
// What the headless benchmarks share: a save file of their own, the town of finished houses
// some of them measure, and a game started on one scene of it. (A header, not a .cpp: every
// .cpp here is a benchmark program of its own.)
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "engine/store/pref_store.h"
#include "tests/support/saved_records.h"

namespace bench {

// A save of this program in the temporary folder: "hv_<what>_<pid>.sqlite3".
inline std::string store_path(const std::string& what) {
  return (std::filesystem::temp_directory_path() /
          ("hv_" + what + "_" + std::to_string(getpid()) + ".sqlite3"))
      .string();
}

// The save and the files SQLite keeps beside it.
inline void remove_store(const std::string& path) {
  for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + s);
}

// Every plot of the town bought, built and earning, each with one open requirement.
inline void seed_built_town(eng::PrefStore& p, int houses = 35) {
  for (int id = 0; id < houses; ++id) {
    test::store_built_house(p, id, id % 13, 1.0f + static_cast<float>(id));
    p.set_int(test::house_key(id, "all_need_res"), 1);
    test::store_requirement(p, id, 0, "Доска", "wood", 0, 10, 0);
  }
}

// A fresh save of a player past the tutorial, with what `more(prefs)` adds, and a headless
// game started on `scene` (empty: the first of the build list); nullptr when it does not start.
template <class More>
std::unique_ptr<hv::GameApp> start_headless(const std::string& path, const std::string& scene,
                                            More&& more) {
  remove_store(path);
  eng::PrefStore& p = eng::prefs();
  p.open(path);
  p.set_int("tutorial_stage", 999);
  p.set_int("tutorial_complite", 1);
  more(p);
  p.close();
  hv::Options o;
  o.headless = true;
  o.prefs = path;
  o.first_scene = scene;
  auto app = std::make_unique<hv::GameApp>(o);
  if (!app->start()) return nullptr;
  return app;
}

// Quits the game and removes its save.
inline void stop_headless(std::unique_ptr<hv::GameApp>& app, const std::string& path) {
  if (app) {
    app->quit();
    app.reset();
  }
  eng::prefs().close();
  remove_store(path);
}

}  // namespace bench
