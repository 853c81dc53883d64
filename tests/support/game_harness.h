#pragma once
// The one harness of the game's tests: a real game (headless, real scenes and physics) on
// a real store file of its own, stepped frame by frame, with the automation driver's
// commands, lookups that fail the test with the path instead of crashing, and every
// class-wide value of the component registry back at its launch value between tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/driver.h"
#include "app/game_app.h"
#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "engine/ui/widgets.h"
#include "support/engine/temp_data.h"

namespace hv {
class HouseController;
}

namespace test {

// What must_find throws once it has failed the test: the test stops there, cleanly.
struct NotFound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Names of the scenes' objects.
inline std::string plot(int id) {
  return "Place_" + std::to_string(id);
}
// The path of a plot's buttons ("Place_3/site_canvas/anchor/" + button).
inline std::string site(int id) {
  return plot(id) + "/site_canvas/anchor/";
}
inline std::string territory(int t) {
  return "Территория " + std::to_string(t);
}
// A name as a driver address: quoted, for names with spaces.
inline std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

class GameHarness : public ::testing::Test {
 public:
  struct Launch {
    std::string scene;         // the first scene; empty: the first of the build list
    std::string lang = "eng";  // the device language; empty: the machine's own
    bool intro = false;        // keep the title screen (tests of the town's rules skip it)
    int frames = 0;            // frames to run once started
  };

  // Every class-wide field of every registered component type back at its value at
  // launch, as a new process would have it.
  static void reset_class_values();
  // Takes the launch values (once; the harness does it before the first test).
  static void take_launch_values();

  // ---- the data: the game's own folder, unless a test writes its own
  // A throw-away data folder, made at the first call; the game reads it from then on.
  TempData& data();
  // Copies a file of the game's data folder (path below data/) into data().
  void copy_real(const std::string& rel);

  // ---- the store file
  const std::string& store_path() const { return store_; }
  // Writes keys into the store file as an earlier session would (the game is stopped first).
  void seed(const std::function<void(eng::PrefStore&)>& fill);
  // Removes the store file (the game is stopped first).
  void wipe_store();
  eng::PrefStore& prefs() { return eng::prefs(); }

  // ---- the game
  void start(const Launch& how);
  void start() { start(Launch{}); }
  // The player quits: quit notifications, the store written and closed.
  void stop();
  bool running() const { return app_ != nullptr; }
  hv::GameApp& app();
  hv::Driver& driver();
  eng::World& world();
  std::string scene();

  // ---- time
  // Frames of 1/60 s (game time follows the time scale), as a script's `frames`.
  void frames(int n);
  // Frames of `each` seconds.
  void frames(int n, float each);
  void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // Frames until a scene change under way (its loading screen fading in, the new scene
  // uncovering) is over, at most two seconds; false when one still runs then.
  bool finish_scene_change();
  // Frames of 1/60 s until `done` or `s` seconds are over; false when time ran out.
  template <class F>
  bool run_until(float s, F&& done) {
    const int n = static_cast<int>(s * 60.0f + 0.5f);
    for (int i = 0; i < n; ++i) {
      frames(1);
      if (done()) return true;
    }
    return false;
  }

  // ---- the driver
  // Runs a script; every command must succeed (the test fails with what it printed).
  bool run(const std::string& script);
  // Runs one line that may fail; false when it did (the test goes on).
  bool try_run(const std::string& line);
  // A query's printed value; on a failed command, "error: " and what it printed.
  eng::Json value(const std::string& line);
  // What the last run, try_run or value printed.
  std::string printed() const { return out_.str(); }

  // ---- a delivery
  // The delivery record as a purchase in the town leaves it, for a house not yet built.
  static void bought(const std::string& material, int count, int house = 1);
  // Starts a road scene with a delivery bought for it: started, the cargo loaded, the
  // truck settled on its wheels.
  void start_road(const std::string& road, const std::string& material, int count, int house = 1);
  struct Drive {
    bool finished = false;  // the win popup opened
    bool crashed = false;   // the lose popup opened
    float seconds = 0;      // game seconds until either, or the time allowed
    int crates = 0;         // crates on the truck then
  };
  // Drives the road with the autodriver ("careful" or "reckless") until the win or the
  // lose popup shows, or the time is up.
  Drive drive(const char* mode, float most_seconds = 150.0f);
  // The player's truck (its body, "Player"), or nullptr.
  eng::Object* truck() { return world().find("Player"); }

  // ---- lookups
  // The object at a path, shown or not; a missing one fails the test with the path.
  eng::Object& must_find(const std::string& path);
  // Its component C; a missing object or component fails the test with the path.
  template <class C>
  C& must_find(const std::string& path) {
    eng::Object& o = must_find(path);
    if (C* c = o.get<C>()) return *c;
    fail_missing("\"" + path + "\" carries no " + type_name<C>());
  }
  // The first component C of the scene, shown or not.
  template <class C>
  C& must_find_first() {
    for (eng::Object* r : world().roots()) {
      std::vector<C*> all;
      r->get_all_in_children(all, true);
      if (!all.empty()) return *all.front();
    }
    fail_missing("no " + type_name<C>() + " in the scene");
  }
  // A component of the persistent object "GameController".
  template <class C>
  C& game_part() {
    return must_find<C>(hv::kGameObjectName);
  }
  hv::HouseController& house(int id);
  // Active in the hierarchy (a missing object is not shown).
  bool shown(const std::string& path);
  // The text of a Text object, or "<none>".
  std::string text(const std::string& path);

 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  template <class C>
  static std::string type_name() {
    const eng::ComponentType* t = eng::find_component_type(typeid(C));
    return t ? t->name : "component";
  }
  [[noreturn]] static void fail_missing(const std::string& what);

  std::optional<TempData> data_;
  std::string dir_, store_;
  std::unique_ptr<hv::GameApp> app_;
  std::unique_ptr<hv::Driver> driver_;
  std::ostringstream out_;
};

}  // namespace test
