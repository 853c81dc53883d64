#include "app/runner.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/driver.h"
#include "app/game_app.h"
#include "app/window_frontend.h"
#include "core/content.h"
#include "engine/platform/log.h"
#include "engine/scene/loader.h"
#include "engine/store/pref_store.h"

namespace hv {
namespace {
std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};
void on_signal(int sig) {
  g_signal = sig;
  g_stop = true;
}

// Reads a whole script; false with the reason when it is not a readable file.
bool read_script(const std::string& path, std::string& text, std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    why = "it is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad() || (!in.eof() && in.fail())) {
    why = "reading it failed";
    return false;
  }
  text = ss.str();
  return true;
}

// The end of a run: the quit's notifications, then the store closed. A store that could
// not take this session's progress has said why on stderr; the run then fails.
int finish(GameApp& app, int code) {
  app.quit();
  if (!eng::prefs().close() && code == 0) code = 1;
  if (int sig = g_signal.load()) code = 128 + sig;
  return code;
}

int check_data() {
  std::string missing;
  if (!data_folder_found(&missing)) {
    std::cout << missing << "\n";
    return 1;
  }
  std::string list_problem;
  auto scenes = load_build_list(&list_problem);
  // The content tables first: the scenes are read against them.
  register_game_content();
  auto problems = content_data_problems();
  if (!list_problem.empty()) problems.push_back({"build.json", "", "", "", list_problem});
  auto found = eng::check_all_data(scenes);
  problems.insert(problems.end(), found.begin(), found.end());
  for (auto& p : problems) std::cout << p.text() << "\n";
  if (problems.empty())
    std::cout << "data ok: " << scenes.size() << " scenes, "
              << eng::list_data_names("templates").size() << " templates\n";
  return problems.empty() ? 0 : 1;
}

void list_tree(eng::Object& o, int depth) {
  std::cout << o.path();
  const char* sep = " [";
  for (auto& c : o.components()) {
    std::cout << sep << c->type_name();
    sep = ", ";
  }
  if (!o.components().empty()) std::cout << "]";
  if (!o.active_self()) std::cout << " (inactive)";
  std::cout << "\n";
  for (size_t i = 0; i < o.child_count(); ++i)
    if (eng::Object* c = o.child(i)) list_tree(*c, depth + 1);
}

int list_objects(const std::string& scene) {
  eng::World scratch;
  std::vector<eng::DataProblem> problems;
  std::vector<eng::ObjectId> roots;
  scratch.begin_build();
  bool ok = eng::build_scene(scratch, scene, problems, &roots);
  scratch.end_build();
  if (!ok) {
    for (auto& p : problems) std::cerr << p.text() << "\n";
    return 1;
  }
  for (eng::ObjectId id : roots)
    if (eng::Object* o = scratch.get(id)) list_tree(*o, 0);
  return 0;
}

// Real-time loop: one frame per display refresh (or per 1/60 s headless).
int run_interactive(GameApp& app) {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  const auto frame_len = std::chrono::microseconds(16667);
  while (!g_stop && !app.quitting()) {
    if (app.frontend() && !app.frontend()->pump()) break;
    auto now = clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (dt > 0.25f) dt = 0.25f;  // after a stall, do not try to catch up the lost time
    app.frame(dt);
    if (!app.frontend() || !app.frontend()->paces_itself()) {
      auto next = now + frame_len;
      std::this_thread::sleep_until(next);
    }
  }
  return finish(app, 0);
}
}  // namespace

int run_main(int argc, char** argv) {
  std::string error;
  auto opts = parse_options(argc, argv, error);
  if (!opts) {
    std::cerr
        << "haulville: " << error << "\n"
        << "usage: haulville [--headless] [--script FILE] [--prefs PATH] [--seed N]\n"
        << "                 [--lang rus|eng] [--verbose] [--check-data] [--list-objects SCENE]\n";
    return 2;
  }
  eng::set_log_verbose(opts->verbose);
  if (opts->check_data) return check_data();
  if (opts->list_objects) return list_objects(*opts->list_objects);

  std::string script_text;
  if (opts->script) {
    std::string why;
    if (!read_script(*opts->script, script_text, why)) {
      std::cerr << "haulville: cannot read script " << *opts->script << ": " << why << "\n";
      return 2;
    }
  }
  // From here on a termination request ends the run as a quit: the store is written.
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);

  GameApp app(*opts);
  if (!opts->headless) {
    std::string why;
    auto front = make_window_frontend(app, why);
    if (!front) {
      std::cerr << "haulville: " << why << "\n";
      return 2;
    }
    app.set_frontend(std::move(front));
  }
  if (!app.start()) {
    eng::prefs().close();
    return 1;
  }

  if (opts->script) {
    Driver driver(app, std::cout);
    driver.set_stop_flag(&g_stop);
    bool ok = driver.run_script(script_text);
    return finish(app, ok ? 0 : 1);
  }
  return run_interactive(app);
}

}  // namespace hv
