// The driving table: every truck of the catalogue on every road, driven by the
// autodriver careful, reckless (full gas throughout) and hard (full gas, braking only as
// much as keeping to the road needs) with a full load the resource shop sells (bricks
// unless told), headless: time, crates kept, top speed, largest reverse speed, and how
// far beyond the road's edge the truck went.
//   build/bench/bench_driving_table [--material CODE] [--truck NAME] [--road SCENE] [--load N]
//                                   [--speed-levels N] [--power-levels N]
//                                   [--driver careful|reckless|hard]
// The levels are the garage's upgrades, bought N times each for the truck driven.
// scripts/bench runs it and prints the table.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "bench/bench_game.h"
#include "core/car_charasteristic.h"
#include "core/content.h"
#include "engine/platform/random.h"
#include "engine/store/pref_store.h"
#include "tests/support/road_run.h"

namespace {

std::unique_ptr<hv::GameApp> start_game(const std::string& path, const std::string& scene,
                                        const hv::TruckInfo& truck) {
  auto app = bench::start_headless(path, scene, [&](eng::PrefStore& p) {
    p.set_string("active_car_name", truck.name);
    p.set_int("active_car_id", truck.index);
  });
  if (app)
    if (eng::Object* intro = app->world().find("Intro")) intro->set_active(false);
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  std::string material = "brick", only_truck, only_road, only_driver;
  int most = 0;  // a smaller load than the shop's full one
  int speed_levels = 0, power_levels = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--material")) material = argv[i + 1];
    if (!std::strcmp(argv[i], "--truck")) only_truck = argv[i + 1];
    if (!std::strcmp(argv[i], "--road")) only_road = argv[i + 1];
    if (!std::strcmp(argv[i], "--driver")) only_driver = argv[i + 1];
    if (!std::strcmp(argv[i], "--load")) most = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--speed-levels")) speed_levels = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--power-levels")) power_levels = std::atoi(argv[i + 1]);
  }
  const int res = hv::resource_index_of(material);
  if (res < 0) {
    std::fprintf(stderr, "no material %s\n", material.c_str());
    return 2;
  }
  const std::string path = bench::store_path("driving_table");
  const hv::Content& c = hv::content();
  std::printf("%-14s %-7s %-9s %6s %7s %9s %8s %8s %6s  %s\n", "truck", "road", "driver", "load",
              "time s", "kept", "top km/h", "rev km/h", "off m", "outcome");
  int misses = 0;
  for (const hv::TruckInfo& t : c.trucks) {
    if (!only_truck.empty() && t.name != only_truck) continue;
    for (const hv::RoadInfo& road : c.roads) {
      if (!only_road.empty() && road.scene != only_road) continue;
      for (int style = 0; style < 3; ++style) {
        const bool reckless = style > 0, hard = style == 2;
        const char* driver = hard ? "hard" : reckless ? "reckless" : "careful";
        if (!only_driver.empty() && only_driver != driver) continue;
        eng::random_seed(4242);
        // The shop's full load, by the scene values of the persistent object.
        // and how fast it backs up on the brake from the start line.
        int load = 0;
        float reverse = 0;
        hv::CargoController::load_res_name = material;  // an empty bed for the probe
        hv::CargoController::load_res_count = hv::CargoController::curr_res_count = 0;
        {
          auto probe = start_game(path, road.scene, t);
          if (!probe) return 1;
          load = test::sellable_full_load(t.index, res);
          if (most > 0) load = std::min(load, most);
          for (int i = 0; i < 30; ++i) probe->frame(1.0f / 60.0f);
          reverse = test::reverse_probe(*probe);
          bench::stop_headless(probe, path);
        }
        hv::CargoController::load_res_name = material;
        hv::CargoController::load_res_count = hv::CargoController::curr_res_count = load;
        hv::CargoController::house_id = 1;
        auto app = start_game(path, road.scene, t);
        if (!app) return 1;
        // Before the first frame, which hands the truck its speed and power: the garage's
        // rules, in 32-bit floats (3 km/h a speed level, 3 % a power level).
        if (auto* cc = hv::game_component<hv::CarCharasteristic>();
            cc && t.index < cc->truck_count()) {
          const size_t k = static_cast<size_t>(t.index);
          for (int l = 0; l < speed_levels; ++l) cc->car_speed[k] = cc->car_speed[k] + 3.0f;
          for (int l = 0; l < power_levels; ++l)
            cc->car_power[k] = cc->car_power[k] + cc->car_power[k] * 0.03f;
        }
        for (int i = 0; i < 30; ++i) app->frame(1.0f / 60.0f);  // started, loaded, settled
        const test::RoadRun r = test::autodrive_run(*app, reckless, 150.0f, hard);
        bench::stop_headless(app, path);
        // Careful keeps 95 % within 60 s; reckless loses some, or crashes, within 30 s;
        // hard has no goal of its own (the table shows what it keeps).
        const bool ok = hard ? true
                        : reckless
                            ? (r.finished || r.crashed) && r.kept < load && r.seconds <= 30.0f
                            : r.finished && r.kept * 20 >= load * 19 && r.seconds <= 60.0f;
        misses += !ok;
        std::printf("%-14s %-7s %-9s %6d %7.1f %4d/%-4d %8.1f %8.1f %6.1f  %s%s%s%s%s\n",
                    t.name.c_str(), road.scene.c_str(), driver, load, r.seconds, r.kept, load,
                    r.top_kmh, std::max(reverse, r.reverse_kmh), r.off_road_m, r.outcome(),
                    r.reason.empty() ? "" : " (", r.reason.c_str(), r.reason.empty() ? "" : ")",
                    ok ? "" : "  <- misses its goal");
        std::fflush(stdout);
      }
    }
  }
  std::printf("%d of the runs miss their goal\n", misses);
  return 0;
}
