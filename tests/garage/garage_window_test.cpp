// The garage in a window: the truck on the turntable turns, and every truck of the
// catalogue has a shape of its own on screen. Needs a display (run under Xvfb).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/world.h"
#include "garage/garage_camera.h"
#include "garage/garage_controller.h"
#include "support/content_lists.h"
#include "support/window_game.h"

namespace {

using test::Png;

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
  test::WindowGame game("garage_win");
  ASSERT_TRUE(game.start("Garage"));
  ASSERT_TRUE(game.run("frames 3"));
  Png a = game.shot("turn_a");
  ASSERT_TRUE(game.run("frames 60"));
  Png b = game.shot("turn_b");
  // Three trucks, each shown at the same angle.
  auto* cam = game.world().find_component<hv::GarageCamera>();
  ASSERT_NE(cam, nullptr);
  cam->auto_rotate_speed = 0;
  std::vector<Png> trucks;
  for (int i : {0, 7, 14}) {
    std::string n = std::to_string(i);
    ASSERT_TRUE(game.run("call @GarageController GarageController CarChoose " + n));
    cam->target->set_local_euler({0, 235, 0});
    ASSERT_TRUE(game.run("frames 2"));
    trucks.push_back(game.shot("truck_" + n));
  }
  game.stop();

  ASSERT_EQ(a.w, 1280);
  ASSERT_EQ(a.h, 720);
  ASSERT_EQ(b.w, 1280);
  EXPECT_GT(turntable_difference(a, b), 2.0) << "the truck turned by itself";
  const Png &t0 = trucks[0], &t7 = trucks[1], &t14 = trucks[2];
  for (const Png& t : trucks) ASSERT_EQ(t.w, 1280);
  EXPECT_GT(turntable_difference(t0, t7), 4.0);
  EXPECT_GT(turntable_difference(t0, t14), 4.0);
  EXPECT_GT(turntable_difference(t7, t14), 4.0);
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
  test::WindowGame game("garage_shapes");
  ASSERT_TRUE(game.start("Garage"));
  ASSERT_TRUE(game.run("frames 3"));
  auto* cam = game.world().find_component<hv::GarageCamera>();
  auto* garage = game.world().find_component<hv::GarageController>();
  ASSERT_TRUE(cam && garage);
  cam->auto_rotate_speed = 0;
  // The interface off, so that only the 3D view is compared.
  eng::Object* ui = game.world().find("ui");
  eng::Object* bar = game.world().find("UI_end_to_end");
  ASSERT_TRUE(ui);
  ui->set_active(false);
  if (bar) bar->set_active(false);
  const int n = static_cast<int>(test::truck_names().size());
  ASSERT_EQ(static_cast<int>(garage->cars.size()), n);
  auto shoot = [&](const std::string& name) {
    cam->target->set_local_euler({0, 250, 0});
    EXPECT_TRUE(game.run("frames 2"));
    return game.shot(name);
  };
  std::vector<Png> shots;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(game.run("call @GarageController GarageController CarChoose " + std::to_string(i)));
    if (ui->active_self()) ui->set_active(false);
    shots.push_back(shoot("truck_" + std::to_string(i)));
    ASSERT_EQ(shots.back().w, 1280);
  }
  for (const eng::ObjRef& car : garage->cars)
    if (eng::Object* c = car.get()) c->set_active(false);
  Png empty = shoot("empty");
  ASSERT_EQ(empty.w, 1280);
  game.stop();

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
}

}  // namespace
