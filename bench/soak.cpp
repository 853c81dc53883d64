// 24 hours of game time in the town, fast-forwarded: 35 finished houses earning and twelve
// territories clearing. Reports the resident memory growth after the first game hour,
// the frame cost in the first and the last hour, and the size of the save file.
//   build/bench/bench_soak
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/game_app.h"
#include "engine/store/pref_store.h"

namespace {
namespace fs = std::filesystem;

// The second statm field is the resident set in pages; with 4096-byte pages the factor is 4, so
// 1000 pages give 4000. If the file can't be read, the result is 0.
long rss_kb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void seed(const std::string& path) {
  eng::PrefStore s;
  s.open(path);
  s.set_int("tutorial_stage", 999);
  s.set_int("tutorial_complite", 1);
  for (int id = 0; id < 35; ++id) {
    std::string h = "house_" + std::to_string(id);
    s.set_int(h + "_house_buying", 1);
    // Ids wrap after 13 values: house 12 gets 12, house 13 gets 0 again.
    s.set_int(h + "_buying_house_id", id % 13);
    s.set_int(h + "_plant_active", 1);
    s.set_int(h + "_house_build", 1);
    s.set_float(h + "_revenue_per_sec", 1.0f + static_cast<float>(id));
    s.set_int(std::to_string(id) + "house_lvl", 1);
    s.set_int(h + "_all_need_res", 3);
    for (int i = 0; i < 3; ++i) {
      std::string n = std::to_string(i);
      s.set_string(h + "_need_res_name_" + n, "Кирпич");
      s.set_string(h + "_need_res_id_" + n, "brick");
      s.set_int(h + "_need_res_count_" + n, 50);
      s.set_int(h + "_curr_res_count_" + n, 0);
      s.set_int(h + "_res_id_" + n, 5);
    }
  }
  // 47 h 59 min 59 s is 172,799 s, one second short of the 172,800 stored as time_start and about
  // twice what the loop plays.
  for (int t = 1; t <= 12; ++t) {  // two days of clearing each, running
    std::string n = std::to_string(t);
    s.set_int("h" + n, 47);
    s.set_int("m" + n, 59);
    s.set_int("s" + n, 59);
    s.set_float("time_now" + n, 0.0f);
    s.set_float("time_start" + n, 172800.0f);
    s.set_int("territory" + n + "active", 1);
  }
  // The app opens the same path next, so the rows have to be committed first.
  s.commit_durable();
}

void BM_TownSoak24Hours(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("hv_soak_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "prefs.sqlite3").string();
  for (auto _ : state) {
    fs::remove(path);
    seed(path);
    hv::Options o;
    o.headless = true;
    o.prefs = path;
    hv::GameApp app(o);
    if (!app.start()) {
      state.SkipWithError("start failed");
      break;
    }
    // Game time runs 20 times faster than frames of 1/60 s would carry it.
    app.world().time().set_scale(20.0f);
    const double hour = 3600.0;
    double first_hour_us = 0, last_hour_us = 0;
    long first_hour_frames = 0, last_hour_frames = 0, rss_after_hour = 0;
    using clock = std::chrono::steady_clock;
    // At scale 20 a 1/60 s frame moves game time by 1/3 s: about 10,800 frames an hour and 259,200
    // for the run.
    while (app.world().time().now() < 24 * hour) {
      // Read before the frame, so a frame that crosses an hour mark is charged to the hour it
      // began in.
      double t = app.world().time().now();
      auto t0 = clock::now();
      app.frame(1.0f / 60.0f);
      double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count();
      if (t < hour) {
        first_hour_us += us;
        ++first_hour_frames;
      } else if (t >= 23 * hour) {
        last_hour_us += us;
        ++last_hour_frames;
      }
      // Zero marks the baseline as not yet taken; the first frame that starts at or past one hour
      // sets it, which leaves start-up allocations out of the growth.
      if (!rss_after_hour && t >= hour) rss_after_hour = rss_kb();
    }
    // Measured while the app is still up, since quitting could release memory and hide growth.
    long rss_end = rss_kb();
    app.quit();
    eng::prefs().close();
    uintmax_t file = fs::file_size(path);
    std::error_code ec;
    // Pages committed in WAL mode can sit in this side file until a checkpoint, so its size
    // belongs to the save.
    if (fs::exists(path + "-wal")) file += fs::file_size(path + "-wal", ec);
    state.counters["rss_growth_kb_after_hour_1"] = static_cast<double>(rss_end - rss_after_hour);
    state.counters["frame_us_hour_1"] =
        first_hour_us / static_cast<double>(first_hour_frames ? first_hour_frames : 1);
    state.counters["frame_us_hour_24"] =
        last_hour_us / static_cast<double>(last_hour_frames ? last_hour_frames : 1);
    state.counters["save_file_kb"] = static_cast<double>(file) / 1024.0;
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_TownSoak24Hours)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
