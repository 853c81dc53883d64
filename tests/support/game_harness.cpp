/*
 * Gives each test its own store folder and steps a real game inside it. Before the first test a
 * snapshot is taken of every shared field in the component registry; setup and teardown write it
 * back, so class-wide state doesn't pass from one test to the next. A start always stops the
 * previous game first, and seeding or wiping the store does too, because the file must be closed
 * before it is touched. Script commands and queries share one output buffer, emptied before each.
 * Lookups that must succeed end in one throwing helper, so they can return references.
 */
#include "support/game_harness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/autodrive.h"
#include "core/cargo_controller.h"
#include "core/scene_change.h"
#include "engine/platform/clock.h"
#include "engine/platform/device.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/platform/rewarded_video.h"
#include "engine/platform/source_tree.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "town/house_controller.h"

namespace test {

namespace {

struct LaunchValue {
  std::string type, field;
  eng::Json value;
};
// Function-local statics are built at first use, so the list and its flag don't depend on the
// order in which source files are initialised.
std::vector<LaunchValue>& launch_values() {
  static std::vector<LaunchValue> v;
  return v;
}
bool& launch_values_taken() {
  static bool taken = false;
  return taken;
}

// Before the first test, once every component type has registered itself and before any
// test has touched a class-wide value.
class LaunchValues : public ::testing::Environment {
 public:
  void SetUp() override { GameHarness::take_launch_values(); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here frees it.
[[maybe_unused]] ::testing::Environment* const kLaunchValues =
    ::testing::AddGlobalTestEnvironment(new LaunchValues);

// SQLite keeps its write-ahead log, shared memory and rollback journal beside the database; one
// left behind could be applied to the next store at the same path. Removing a file that doesn't
// exist is no error.
void remove_store_files(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(path + suffix);
}

}  // namespace

void GameHarness::take_launch_values() {
  if (launch_values_taken()) return;
  launch_values_taken() = true;
  // A shared field belongs to the class, so it is written out with a null instance, and read back
  // the same way.
  for (const auto& [name, type] : eng::component_types())
    for (const eng::FieldInfo& f : type.fields)
      if (f.shared) launch_values().push_back({name, f.name, f.write(nullptr)});
}

void GameHarness::reset_class_values() {
  take_launch_values();
  for (const LaunchValue& v : launch_values()) {
    const eng::ComponentType* t = eng::find_component_type(v.type);
    const eng::FieldInfo* f = t ? t->field(v.field) : nullptr;
    if (!f) continue;
    std::string err = f->read(nullptr, v.value, eng::runtime_load_context());
    // A value that won't go back fails the test but doesn't stop the loop, so the remaining fields
    // are still restored.
    EXPECT_EQ(err, "") << v.type << "." << v.field << " back to " << v.value.dump();
  }
}

void GameHarness::SetUp() {
  static int counter = 0;
  dir_ = (std::filesystem::temp_directory_path() /
          ("hv_game_" + std::to_string(getpid()) + "_" + std::to_string(counter++)))
             .string();
  // Process ids get reused, so an earlier run may have left a folder of this name.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  store_ = dir_ + "/prefs.sqlite3";
  reset_class_values();
  eng::clock_set_offset(0);
  // Seconds of real time spent starting the game must not count as time away.
  eng::clock_hold(true);
  // A fixed seed gives each test the same random sequence from its start.
  eng::random_seed(12345);
  eng::RewardedVideoService::instance().reset();
  eng::clear_log_lines();
}

void GameHarness::TearDown() {
  // The game goes before the class values and the data folder it runs on are put back.
  stop();
  eng::RewardedVideoService::instance().reset();
  eng::clock_hold(false);
  eng::clock_set_offset(0);
  eng::set_device_language("");
  reset_class_values();
  data_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

TempData& GameHarness::data() {
  if (!data_) data_.emplace();
  return *data_;
}

void GameHarness::copy_real(const std::string& rel) {
  std::ifstream in(eng::source_tree() + "/data/" + rel);
  std::stringstream ss;
  ss << in.rdbuf();
  // The assertion leaves only this function, and an empty source file counts as missing.
  ASSERT_FALSE(ss.str().empty()) << "no data/" << rel;
  data().write(rel, ss.str());
}

void GameHarness::seed(const std::function<void(eng::PrefStore&)>& fill) {
  stop();
  eng::PrefStore s;
  ASSERT_TRUE(s.open(store_)) << store_;
  fill(s);
  s.commit_durable();
}

void GameHarness::wipe_store() {
  stop();
  remove_store_files(store_);
}

void GameHarness::start(const Launch& how) {
  stop();
  hv::Options o;
  o.headless = true;
  o.prefs = store_;
  if (!how.lang.empty()) o.lang = how.lang;
  o.first_scene = how.scene;
  eng::clear_log_lines();
  app_ = std::make_unique<hv::GameApp>(o);
  ASSERT_TRUE(app_->start()) << "the game starts on "
                             << (how.scene.empty() ? "its first scene" : how.scene);
  // Hidden before the first frame, the intro never starts (no active "Intro" is found).
  if (!how.intro)
    if (eng::Object* intro = app_->world().find("Intro")) intro->set_active(false);
  out_.str("");
  driver_ = std::make_unique<hv::Driver>(*app_, out_);
  if (how.frames > 0) frames(how.frames);
}

// Does nothing when no game runs, so callers needn't check. The driver refers to the game and is
// destroyed before it; the store closes last, after the quit has used it.
void GameHarness::stop() {
  if (!app_) return;
  hv::Autodrive::stop(app_->world());
  app_->quit();
  driver_.reset();
  app_.reset();
  eng::prefs().close();
}

hv::GameApp& GameHarness::app() {
  if (!app_) fail_missing("the game is not running");
  return *app_;
}

hv::Driver& GameHarness::driver() {
  if (!driver_) fail_missing("the game is not running");
  return *driver_;
}

eng::World& GameHarness::world() {
  return app().world();
}

std::string GameHarness::scene() {
  return world().scene_name();
}

bool GameHarness::finish_scene_change() {
  // run_until steps a frame before it asks, so the check up front spares a frame when nothing is
  // changing.
  return hv::scene_change_running() ? run_until(2.0f, [] { return !hv::scene_change_running(); })
                                    : true;
}

void GameHarness::frames(int n) {
  driver().frames(n);
}

void GameHarness::frames(int n, float each) {
  for (int i = 0; i < n; ++i) app().frame(each);
}

bool GameHarness::run(const std::string& script) {
  out_.str("");
  bool ok = driver().run_script(script);
  EXPECT_TRUE(ok) << script << "\n" << out_.str();
  return ok;
}

bool GameHarness::try_run(const std::string& line) {
  out_.str("");
  return driver().run_line(line);
}

eng::Json GameHarness::value(const std::string& line) {
  out_.str("");
  if (!driver().run_line(line)) return eng::Json("error: " + out_.str());
  std::string l = out_.str();
  return l.empty() ? eng::Json() : eng::Json::parse(l)["value"];
}

void GameHarness::bought(const std::string& material, int count, int house) {
  hv::CargoController::load_res_name = material;
  hv::CargoController::load_res_count = hv::CargoController::curr_res_count = count;
  hv::CargoController::house_id = house;
  hv::CargoController::house_obj = eng::TemplateRef{"Стройка"};
}

void GameHarness::start_road(const std::string& road, const std::string& material, int count,
                             int house) {
  // The record lives in class-wide values, which start() leaves alone, so it can be set before the
  // scene loads.
  bought(material, count, house);
  start({.scene = road});
  seconds(0.5f);
}

GameHarness::Drive GameHarness::drive(const char* mode, float most_seconds) {
  run(std::string("autodrive ") + mode);
  const double t0 = world().time().now();
  Drive d;
  // With the default 150 seconds this is at most 9000 frames; if neither popup shows, both flags
  // stay false.
  run_until(most_seconds, [&] {
    d.finished = shown("PopUp_Win");
    d.crashed = shown("PopUp_Lose");
    return d.finished || d.crashed;
  });
  run("autodrive off");
  d.seconds = static_cast<float>(world().time().now() - t0);
  d.crates = hv::CargoController::curr_res_count;
  return d;
}

eng::Object& GameHarness::must_find(const std::string& path) {
  if (eng::Object* o = world().find_any(path)) return *o;
  fail_missing("no object \"" + path + "\"");
}

hv::HouseController& GameHarness::house(int id) {
  return must_find<hv::HouseController>(plot(id));
}

bool GameHarness::shown(const std::string& path) {
  eng::Object* o = world().find_any(path);
  return o && o->active_in_hierarchy();
}

std::string GameHarness::text(const std::string& path) {
  eng::Object* o = world().find_any(path);
  eng::Text* t = o ? o->get<eng::Text>() : nullptr;
  return t ? t->text : "<none>";
}

void GameHarness::fail_missing(const std::string& what) {
  // The failure is recorded before the throw, so the message stays even if a test catches the
  // exception.
  ADD_FAILURE() << what;
  throw NotFound(what);
}

}  // namespace test
