#pragma once
// The game in a real window for the tests that look at the screen: a store file in a
// throw-away folder, a GameApp started on a first scene with the window client, and the
// automation driver. Needs a display (run under Xvfb). HV_KEEP_SHOTS=DIR writes the
// screenshots into DIR and keeps them.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game_app.h"
#include "engine/render/window.h"

namespace eng {
class World;
}

namespace test {

// A screenshot read back: RGBA, 8 bits a channel, top row first. w == 0 when the file
// could not be read.
struct Png {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  glm::ivec3 at(int x, int y) const {
    const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
  }
};
Png load_png(const std::string& path);

class WindowGame {
 public:
  // `name` tells this test's folder from the others' (the process id is added). Every
  // class-wide value goes back to its launch value, as in a new process.
  explicit WindowGame(const std::string& name);
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  // The throw-away folder, and the store file in it (written before start() if a test
  // needs a saved game).
  const std::string& dir() const { return dir_; }
  std::string store_path() const { return dir_ + "/prefs.sqlite3"; }

  // Opens the window and starts the game on `first_scene` (empty: the first of the build
  // list) with the store file above; fails when there is no display.
  ::testing::AssertionResult start(hv::Options o, const eng::WindowSettings& window = {});
  ::testing::AssertionResult start(const std::string& first_scene) {
    hv::Options o;
    o.first_scene = first_scene;
    return start(o);
  }
  // Runs driver commands (one a line); fails with the driver's output.
  ::testing::AssertionResult run(const std::string& script);
  // The driver's screenshot into `name`.png of the shots' folder, read back.
  Png shot(const std::string& name);
  std::string shot_path(const std::string& name) const { return shots_ + "/" + name + ".png"; }
  // Quits the game and closes the store (the destructor does it too).
  void stop();

  hv::GameApp& app() { return *app_; }
  eng::World& world();
  hv::Driver& driver() { return *driver_; }
  std::string output() const { return out_.str(); }

 private:
  std::string dir_, shots_;
  bool keep_ = false;
  std::unique_ptr<hv::GameApp> app_;
  std::unique_ptr<hv::Driver> driver_;
  std::ostringstream out_;
};

}  // namespace test
