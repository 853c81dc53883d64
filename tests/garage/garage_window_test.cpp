// The garage in a window: the truck on the turntable turns, and every truck of the
// catalogue has a shape of its own on screen. Needs a display (run under Xvfb).
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "app/window_frontend.h"
#include "engine/store/pref_store.h"
#include "garage/garage_camera.h"
#include "garage/garage_controller.h"
#include "support/content_lists.h"

namespace {

struct Png {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
};

Png load_png(const std::string& path) {
  Png p;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  if (data) {
    p.px.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
    stbi_image_free(data);
  }
  return p;
}

// Mean difference per colour channel over the turntable's part of the screen.
double turntable_difference(const Png& a, const Png& b) {
  double sum = 0;
  long n = 0;
  for (int y = 120; y < 520; ++y)
    for (int x = 520; x < 1160; ++x)
      for (int c = 0; c < 3; ++c) {
        size_t i = (static_cast<size_t>(y) * a.w + x) * 4 + c;
        sum += std::abs(static_cast<int>(a.px[i]) - static_cast<int>(b.px[i]));
        ++n;
      }
  return sum / static_cast<double>(n);
}

TEST(GarageWindow, TrucksTurnAndLookLikeThemselves) {
  std::string dir =
      std::filesystem::temp_directory_path() / ("hv_garage_win_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  hv::Options o;
  o.prefs = dir + "/prefs.sqlite3";
  o.first_scene = "Garage";
  hv::GameApp app(o);
  std::string why;
  auto front = hv::make_window_frontend(app, why);
  ASSERT_TRUE(front) << why;
  app.set_frontend(std::move(front));
  ASSERT_TRUE(app.start());
  std::ostringstream out;
  hv::Driver d(app, out);
  ASSERT_TRUE(d.run_script("frames 3\nscreenshot " + dir + "/turn_a.png\nframes 60\nscreenshot " +
                           dir + "/turn_b.png\n"))
      << out.str();
  // Three trucks, each shown at the same angle.
  auto* cam = app.world().find_component<hv::GarageCamera>();
  ASSERT_NE(cam, nullptr);
  cam->auto_rotate_speed = 0;
  for (int i : {0, 7, 14}) {
    std::string n = std::to_string(i);
    ASSERT_TRUE(d.run_script("call @GarageController GarageController CarChoose " + n + "\n"))
        << out.str();
    cam->target->set_local_euler({0, 235, 0});
    ASSERT_TRUE(d.run_script("frames 2\nscreenshot " + dir + "/truck_" + n + ".png\n"))
        << out.str();
  }
  app.quit();
  eng::prefs().close();

  Png a = load_png(dir + "/turn_a.png"), b = load_png(dir + "/turn_b.png");
  ASSERT_EQ(a.w, 1280);
  ASSERT_EQ(a.h, 720);
  EXPECT_GT(turntable_difference(a, b), 2.0) << "the truck turned by itself";
  Png t0 = load_png(dir + "/truck_0.png"), t7 = load_png(dir + "/truck_7.png"),
      t14 = load_png(dir + "/truck_14.png");
  ASSERT_EQ(t14.w, 1280);
  EXPECT_GT(turntable_difference(t0, t7), 4.0);
  EXPECT_GT(turntable_difference(t0, t14), 4.0);
  EXPECT_GT(turntable_difference(t7, t14), 4.0);
  if (!std::getenv("HV_KEEP_SHOT")) std::filesystem::remove_all(dir);
}

// Where a truck covers the turntable's part of the screen: the pixels that differ from
// the same view with no truck on it.
std::vector<bool> truck_mask(const Png& shot, const Png& empty) {
  std::vector<bool> m;
  for (int y = 60; y < 640; ++y)
    for (int x = 480; x < 1280; ++x) {
      size_t i = (static_cast<size_t>(y) * shot.w + x) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(shot.px[i + c] - empty.px[i + c]);
      m.push_back(d > 36);
    }
  return m;
}

TEST(GarageWindow, EveryTruckAloneHasASilhouetteOfItsOwn) {
  std::string dir =
      std::filesystem::temp_directory_path() / ("hv_garage_shapes_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  hv::Options o;
  o.prefs = dir + "/prefs.sqlite3";
  o.first_scene = "Garage";
  hv::GameApp app(o);
  std::string why;
  auto front = hv::make_window_frontend(app, why);
  ASSERT_TRUE(front) << why;
  app.set_frontend(std::move(front));
  ASSERT_TRUE(app.start());
  std::ostringstream out;
  hv::Driver d(app, out);
  ASSERT_TRUE(d.run_script("frames 3\n")) << out.str();
  auto* cam = app.world().find_component<hv::GarageCamera>();
  auto* garage = app.world().find_component<hv::GarageController>();
  ASSERT_TRUE(cam && garage);
  cam->auto_rotate_speed = 0;
  // The interface off, so that only the 3D view is compared.
  eng::Object* ui = app.world().find("ui");
  eng::Object* bar = app.world().find("UI_end_to_end");
  ASSERT_TRUE(ui);
  ui->set_active(false);
  if (bar) bar->set_active(false);
  const int n = static_cast<int>(test::truck_names().size());
  ASSERT_EQ(static_cast<int>(garage->cars.size()), n);
  auto shoot = [&](const std::string& name) {
    cam->target->set_local_euler({0, 250, 0});
    EXPECT_TRUE(d.run_script("frames 2\nscreenshot " + dir + "/" + name + ".png\n")) << out.str();
    return load_png(dir + "/" + name + ".png");
  };
  std::vector<Png> shots;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(d.run_script("call @GarageController GarageController CarChoose " +
                             std::to_string(i) + "\n"))
        << out.str();
    if (ui->active_self()) ui->set_active(false);
    shots.push_back(shoot("truck_" + std::to_string(i)));
    ASSERT_EQ(shots.back().w, 1280);
  }
  for (const eng::ObjRef& car : garage->cars)
    if (eng::Object* c = car.get()) c->set_active(false);
  Png empty = shoot("empty");
  app.quit();
  eng::prefs().close();

  std::vector<std::vector<bool>> masks;
  for (const Png& s : shots) masks.push_back(truck_mask(s, empty));
  for (int i = 0; i < n; ++i) {
    long area = std::count(masks[i].begin(), masks[i].end(), true);
    EXPECT_GT(area, 8000) << test::truck_names()[i] << " hardly shows";
  }
  // Silhouettes, not colours: the share of the two shapes that only one of them covers.
  // Two trucks of one size share their bed and wheels, half of what shows; a cab of its
  // own still makes a tenth of the pair's outline.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      long either = 0, one = 0;
      for (size_t k = 0; k < masks[i].size(); ++k) {
        either += masks[i][k] || masks[j][k];
        one += masks[i][k] != masks[j][k];
      }
      EXPECT_GT(static_cast<double>(one) / static_cast<double>(either), 0.1)
          << test::truck_names()[i] << " and " << test::truck_names()[j] << " share a shape";
    }
  if (!std::getenv("HV_KEEP_SHOT")) std::filesystem::remove_all(dir);
}

}  // namespace
