#include "app/game_app.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/coin_flight.h"
#include "core/content.h"
#include "core/game_audio.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input_service.h"
#include "engine/physics/physics_service.h"
#include "engine/platform/device.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/store/pref_store.h"
#include "engine/ui/sponsored_screen.h"

namespace hv {

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options o;
  auto need = [&](int& i, const char* flag) -> const char* {
    if (i + 1 >= argc) {
      error = std::string(flag) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless")
      o.headless = true;
    else if (a == "--verbose")
      o.verbose = true;
    else if (a == "--check-data")
      o.check_data = true;
    else if (a == "--list-objects") {
      const char* v = need(i, "--list-objects");
      if (!v) return std::nullopt;
      o.list_objects = v;
    } else if (a == "--script") {
      const char* v = need(i, "--script");
      if (!v) return std::nullopt;
      o.script = v;
    } else if (a == "--prefs") {
      const char* v = need(i, "--prefs");
      if (!v) return std::nullopt;
      o.prefs = v;
    } else if (a == "--seed") {
      const char* v = need(i, "--seed");
      if (!v) return std::nullopt;
      char* end = nullptr;
      unsigned long n = std::strtoul(v, &end, 10);
      if (!*v || *end) {
        error = "--seed takes a whole number";
        return std::nullopt;
      }
      o.seed = static_cast<uint32_t>(n);
    } else if (a == "--lang") {
      const char* v = need(i, "--lang");
      if (!v) return std::nullopt;
      if (std::strcmp(v, "rus") != 0 && std::strcmp(v, "eng") != 0) {
        error = "--lang takes rus or eng";
        return std::nullopt;
      }
      o.lang = v;
    } else if (a == "--scene") {
      const char* v = need(i, "--scene");
      if (!v) return std::nullopt;
      o.first_scene = v;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  return o;
}

std::vector<std::string> load_build_list(std::string* problem) {
  std::vector<std::string> scenes;
  std::string err;
  auto j = eng::data_json("build.json", &err);
  if (j && (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array()))
    err = "needs a \"scenes\" list";
  if (err.empty()) {
    for (auto& s : (*j)["scenes"]) {
      if (s.is_string() && !s.get_ref<const std::string&>().empty()) {
        scenes.push_back(s.get<std::string>());
      } else {
        err = "entry " + std::to_string(scenes.size()) + " of \"scenes\" is not a scene name";
        scenes.clear();
        break;
      }
    }
    if (err.empty() && scenes.empty()) err = "\"scenes\" lists no scene";
  }
  if (!err.empty()) {
    if (problem)
      *problem = err;
    else
      eng::log_problem("build.json: " + err);
  }
  return scenes;
}

bool data_folder_found(std::string* problem) {
  std::error_code ec;
  if (std::filesystem::is_directory(eng::data_dir(), ec)) return true;
  std::string why = "data folder " + eng::data_dir() + " not found";
  if (problem)
    *problem = why;
  else
    eng::log_problem(why);
  return false;
}

// Commits the store at the end of every frame, durably at pause and quit.
class GameApp::StoreService : public eng::Service {
 public:
  void commit_phase(eng::World&) override { eng::prefs().commit(); }
  void durable_commit(eng::World&) override { eng::prefs().commit_durable(); }
  void scene_unloaded(eng::World&) override { eng::prefs().checkpoint(); }
};

GameApp::GameApp(Options opts) : opts_(std::move(opts)) {
  eng::set_log_verbose(opts_.verbose);
  world_ = std::make_unique<eng::World>();
  ui_ = std::make_unique<eng::UiSystem>();
  input_ = std::make_unique<eng::InputService>(ui_.get());
  store_service_ = std::make_unique<StoreService>();
  world_->add_service(input_.get());  // input first: it feeds the UI's pointer events
  world_->add_service(ui_.get());
  sponsored_ = std::make_unique<eng::SponsoredScreen>();
  world_->add_service(sponsored_.get());  // video events reach the game between frames
  world_->add_service(store_service_.get());
  physics_ = std::make_unique<eng::PhysicsService>(*world_);  // stepped once per fixed step
  step_poses_ = std::make_unique<eng::StepPoses>(*world_);    // after it: a step's poses
  register_game_content();  // the icons before a window's atlas is painted, and the sounds
  // A new game in the process (every test makes one) hears and owes nothing of the last.
  reset_game_audio();
  reset_coin_flights();
  eng::take_started_clips();
}

GameApp::~GameApp() {
  frontend_.reset();
  // The bodies go first; the scene's components then find no service and touch nothing.
  step_poses_.reset();
  physics_.reset();
  world_.reset();
  eng::AudioDevice::close();
}

void GameApp::set_frontend(std::unique_ptr<Frontend> f) {
  frontend_ = std::move(f);
  if (frontend_) frontend_->attach(*world_);
}

bool GameApp::start() {
  if (opts_.seed) eng::random_seed(*opts_.seed);
  if (opts_.lang) eng::set_device_language(*opts_.lang);
  std::string path = eng::default_prefs_path(opts_.prefs);
  // A store that cannot be opened has said so once; the game goes on in memory.
  if (path.empty())
    eng::log_problem("no folder for the save file: progress is kept in memory only");
  else
    eng::prefs().open(path);
  // A sound device can take a tenth of a second to open or to fail: a window opens it
  // after its first frame instead, so the game shows up first.
  if (opts_.headless) eng::AudioDevice::open(eng::AudioMode::headless);
  if (!data_folder_found()) return false;
  content();  // the content tables, read (and their faults logged) before any scene
  world_->set_build_list(load_build_list());
  std::string first = opts_.first_scene;
  if (first.empty() && !world_->build_list().empty()) first = world_->build_list().front();
  if (first.empty()) {
    eng::log_problem("no scene to start: data/build.json lists none");
    return false;
  }
  return world_->load_scene_now(first);
}

void GameApp::read_first_scene_ahead() {
  std::string first = opts_.first_scene;
  if (first.empty()) {
    std::string problem;
    std::vector<std::string> list = load_build_list(&problem);
    if (list.empty()) return;
    first = list.front();
  }
  eng::prefetch_data_json({"scenes/" + first + ".json"});
}

void GameApp::frame(float seconds) {
  if (frames_++ == 1 && !opts_.headless && !opts_.sound_after_gesture &&
      !eng::AudioDevice::is_open())
    eng::AudioDevice::open(eng::AudioMode::device);
  world_->run_frame(seconds);
  eng::AudioDevice::advance(seconds);
}

void GameApp::quit() {
  if (quitting_) return;
  quitting_ = true;
  world_->send_quit();
}

}  // namespace hv
