/*
 * Runs the game in a window for one test and reads its screenshots back as pixels. start() builds
 * the app, gives it the window front end, starts it, and only then creates the driver that run()
 * and shot() work through. stop() takes these down in reverse and closes the store before the
 * destructor deletes the folder.
 */
#include "support/window_game.h"

#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/window_frontend.h"
#include "engine/store/pref_store.h"
#include "support/game_harness.h"

namespace test {

Png load_png(const std::string& path) {
  Png p;
  int n = 0;
  // The 4 asks for RGBA whatever the file holds; n gets the file's own channel count.
  unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  if (!data) {
    p.w = p.h = 0;
    return p;
  }
  p.px.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
  stbi_image_free(data);
  return p;
}

WindowGame::WindowGame(const std::string& name) {
  dir_ = std::filesystem::temp_directory_path() / ("hv_" + name + "_" + std::to_string(getpid()));
  // Process ids come round again, so an earlier run's leftovers may be here.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  const char* keep = std::getenv("HV_KEEP_SHOTS");
  keep_ = keep && *keep;
  shots_ = keep_ ? keep : dir_;
  std::filesystem::create_directories(shots_);
  GameHarness::reset_class_values();
}

WindowGame::~WindowGame() {
  stop();
  std::error_code ec;
  // With an error code, a failed removal does not throw out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

::testing::AssertionResult WindowGame::start(hv::Options o, const eng::WindowSettings& window) {
  if (app_) return ::testing::AssertionFailure() << "the game was started already";
  if (!o.prefs) o.prefs = store_path();
  app_ = std::make_unique<hv::GameApp>(o);
  std::string why;
  auto front = hv::make_window_frontend(*app_, why, window);
  if (!front) return ::testing::AssertionFailure() << "no window: " << why;
  app_->set_frontend(std::move(front));
  if (!app_->start()) return ::testing::AssertionFailure() << "the game did not start";
  driver_ = std::make_unique<hv::Driver>(*app_, out_);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult WindowGame::run(const std::string& script) {
  if (!driver_) return ::testing::AssertionFailure() << "the game is not running";
  if (driver_->run_script(script)) return ::testing::AssertionSuccess();
  // out_ is never cleared, so this shows earlier scripts' output too.
  return ::testing::AssertionFailure() << script << "\n" << out_.str();
}

Png WindowGame::shot(const std::string& name) {
  EXPECT_TRUE(run("screenshot " + shot_path(name)));
  return load_png(shot_path(name));
}

void WindowGame::stop() {
  // The driver was built on *app_, so it goes first.
  driver_.reset();
  if (app_) app_->quit();
  app_.reset();
  eng::prefs().close();
}

eng::World& WindowGame::world() {
  return app_->world();
}

}  // namespace test
