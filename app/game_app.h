#pragma once
// The game process: the world, its services and the start-up of the first scene.
// The window client and the headless runner are the same app with or without a window.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input_service.h"
#include "engine/physics/physics_service.h"
#include "engine/scene/step_poses.h"
#include "engine/scene/world.h"
#include "engine/ui/sponsored_screen.h"
#include "engine/ui/ui_system.h"

namespace eng {
struct FrameStats;
}

namespace hv {

struct Options {
  bool headless = false;
  bool verbose = false;
  bool check_data = false;
  std::optional<std::string> list_objects;  // scene name
  std::optional<std::string> script;
  std::optional<std::string> prefs;
  std::optional<uint32_t> seed;
  std::optional<std::string> lang;   // "rus" | "eng": the device language
  std::string first_scene;           // default: the first of the build list
  bool sound_after_gesture = false;  // a browser: the device opens at the player's first touch
};

// Parses the command line; an error text on bad usage.
std::optional<Options> parse_options(int argc, char** argv, std::string& error);

// Hooks that the window client adds (rendering, real input, audio).
class Frontend {
 public:
  virtual ~Frontend() = default;
  virtual void attach(eng::World& w) {}
  // Pumps real events; false when the window was closed.
  virtual bool pump() { return true; }
  // True when presenting waits for the display (vsync), so the loop need not sleep.
  virtual bool paces_itself() const { return false; }
  // The application goes to the background (true) or comes back; false when it already was.
  virtual bool set_paused(bool paused) { return false; }
  virtual bool screenshot(const std::string& path, std::string& error) {
    error = "screenshot needs a window";
    return false;
  }
  // What the last drawn frame cost (draw calls, triangles...); none without a window.
  virtual const eng::FrameStats* frame_stats() const { return nullptr; }
};

class GameApp {
 public:
  explicit GameApp(Options opts);
  ~GameApp();
  // Opens the store, loads the build list, loads the first scene. False on failure.
  bool start();
  // Starts reading the first scene's file on a worker, for start() to find read (a window
  // does this while it opens); quiet about a missing or damaged build list, as start() is not.
  void read_first_scene_ahead();
  // One frame of the given real seconds.
  void frame(float seconds);
  eng::World& world() { return *world_; }
  eng::UiSystem& ui() { return *ui_; }
  const Options& options() const { return opts_; }
  void set_frontend(std::unique_ptr<Frontend> f);
  Frontend* frontend() { return frontend_.get(); }
  void quit();
  bool quitting() const { return quitting_; }

 private:
  class StoreService;
  Options opts_;
  std::unique_ptr<eng::World> world_;
  std::unique_ptr<eng::UiSystem> ui_;
  std::unique_ptr<eng::InputService> input_;
  std::unique_ptr<eng::SponsoredScreen> sponsored_;
  std::unique_ptr<eng::PhysicsService> physics_;
  std::unique_ptr<eng::StepPoses> step_poses_;
  std::unique_ptr<StoreService> store_service_;
  std::unique_ptr<Frontend> frontend_;
  bool quitting_ = false;
  long long frames_ = 0;
};

// Reads data/build.json: the scenes by build index. Empty when the file is missing or
// damaged, with the problem in `problem` (logged when none is given).
std::vector<std::string> load_build_list(std::string* problem = nullptr);
// Whether the data folder exists; the problem as for load_build_list.
bool data_folder_found(std::string* problem = nullptr);

}  // namespace hv
