// The preference store on the main thread: one house's save (30 mixed writes), the
// end-of-frame commit of those writes, and plain SQLite doing the same transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/store/pref_store.h"

// Counts C++ heap allocations, to show how many a burst or a commit costs.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocs{0};
void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Kind { Int, Float, String };
struct Write {
  std::string key;
  Kind kind;
};

// The keys one house writes when it saves, with the wallet and a few settings.
std::vector<Write> house_save() {
  std::vector<Write> w;
  const std::string h = "house_3";
  for (const char* k : {"_house_buying", "_buying_house_id", "_plant_active", "_house_build",
                        "_builder_lvl", "_all_need_res"})
    w.push_back({h + k, Kind::Int});
  w.push_back({"3house_lvl", Kind::Int});
  for (int i = 0; i < 3; ++i) {
    w.push_back({h + "_need_res_count_" + std::to_string(i), Kind::Int});
    w.push_back({h + "_curr_res_count_" + std::to_string(i), Kind::Int});
    w.push_back({h + "_res_id_" + std::to_string(i), Kind::Int});
    w.push_back({h + "_need_res_name_" + std::to_string(i), Kind::String});
    w.push_back({h + "_need_res_id_" + std::to_string(i), Kind::String});
  }
  w.push_back({h + "revenue", Kind::Float});
  w.push_back({h + "_revenue_per_sec", Kind::Float});
  w.push_back({"money", Kind::Float});
  w.push_back({"ruby", Kind::Float});
  for (const char* k : {"House_Revenue_Save3", "active_car_name", "lang", "ads_placement"})
    w.push_back({k, Kind::String});
  return w;  // 30 writes: 16 int, 4 float, 10 string
}

const std::string kTexts[2] = {"Кирпич", "2026-12-23 14:05:09"};

struct TempFile {
  fs::path dir;
  TempFile() {
    char tmpl[] = "/tmp/hv_bench_store_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TempFile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path() const { return (dir / "prefs.sqlite3").string(); }
};

void burst(eng::PrefStore& s, const std::vector<Write>& writes, int64_t n) {
  for (const Write& w : writes) {
    switch (w.kind) {
      case Kind::Int:
        s.set_int(w.key, static_cast<int32_t>(n));
        break;
      case Kind::Float:
        s.set_float(w.key, static_cast<float>(n) * 0.5f);
        break;
      case Kind::String:
        s.set_string(w.key, kTexts[n & 1]);
        break;
    }
  }
}

void BM_WriteBurst30(benchmark::State& state) {
  TempFile tmp;
  eng::PrefStore s;
  s.open(tmp.path());
  auto writes = house_save();
  burst(s, writes, 0);
  s.commit();
  int64_t n = 0;
  long allocs = 0;
  for (auto _ : state) {
    long a0 = g_allocs.load();
    auto t0 = Clock::now();
    burst(s, writes, ++n);
    auto t1 = Clock::now();
    allocs += g_allocs.load() - a0;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    s.commit();
  }
  state.counters["allocs_per_burst"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
// A fixed count: every iteration also pays an untimed commit, so the burst starts clean.
BENCHMARK(BM_WriteBurst30)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_FrameCommit30(benchmark::State& state) {
  TempFile tmp;
  eng::PrefStore s;
  s.open(tmp.path());
  auto writes = house_save();
  int64_t n = 0;
  long allocs = 0;
  double worst = 0;
  for (auto _ : state) {
    burst(s, writes, ++n);
    long a0 = g_allocs.load();
    auto t0 = Clock::now();
    bool ok = s.commit();
    auto t1 = Clock::now();
    allocs += g_allocs.load() - a0;
    if (!ok) state.SkipWithError("commit failed");
    double secs = std::chrono::duration<double>(t1 - t0).count();
    worst = std::max(worst, secs);
    state.SetIterationTime(secs);
  }
  state.counters["allocs_per_commit"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations());
  // The slowest commit: the one that runs SQLite's automatic checkpoint (two syncs).
  state.counters["worst_us"] = worst * 1e6;
}
BENCHMARK(BM_FrameCommit30)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same 30 writes as plain SQLite: the same file settings and statement, prepared
// once, bound and stepped inside one transaction; no in-memory layer.
void plain_sqlite30(benchmark::State& state, bool skip_check) {
  TempFile tmp;
  sqlite3* db = nullptr;
  sqlite3_open(tmp.path().c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
               "CHECK (type IN ('int','float','string')), value NOT NULL)",
               nullptr, nullptr, nullptr);
  if (skip_check) sqlite3_exec(db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);
  sqlite3_stmt *begin, *commit, *upsert;
  sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                     -1, &upsert, nullptr);
  auto writes = house_save();
  int64_t n = 0;
  for (auto _ : state) {
    ++n;
    auto t0 = Clock::now();
    sqlite3_step(begin);
    sqlite3_reset(begin);
    for (const Write& w : writes) {
      sqlite3_bind_text(upsert, 1, w.key.data(), static_cast<int>(w.key.size()), SQLITE_STATIC);
      switch (w.kind) {
        case Kind::Int:
          sqlite3_bind_text(upsert, 2, "int", 3, SQLITE_STATIC);
          sqlite3_bind_int(upsert, 3, static_cast<int>(n));
          break;
        case Kind::Float:
          sqlite3_bind_text(upsert, 2, "float", 5, SQLITE_STATIC);
          sqlite3_bind_double(upsert, 3, static_cast<double>(static_cast<float>(n) * 0.5f));
          break;
        case Kind::String: {
          const std::string& t = kTexts[n & 1];
          sqlite3_bind_text(upsert, 2, "string", 6, SQLITE_STATIC);
          sqlite3_bind_text(upsert, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
          break;
        }
      }
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    }
    int rc = sqlite3_step(commit);
    sqlite3_reset(commit);
    auto t1 = Clock::now();
    if (rc != SQLITE_DONE) state.SkipWithError("commit failed");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
// As written by anyone: the CHECK is evaluated on every upsert.
void BM_PlainSqlite30(benchmark::State& state) {
  plain_sqlite30(state, false);
}
BENCHMARK(BM_PlainSqlite30)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Like for like with the store, which skips the CHECK for its own writes.
void BM_PlainSqlite30NoCheck(benchmark::State& state) {
  plain_sqlite30(state, true);
}
BENCHMARK(BM_PlainSqlite30NoCheck)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Pause or quit: the commit that syncs to the device (for scale; not a per-frame cost).
void BM_DurableCommit30(benchmark::State& state) {
  TempFile tmp;
  eng::PrefStore s;
  s.open(tmp.path());
  auto writes = house_save();
  int64_t n = 0;
  for (auto _ : state) {
    burst(s, writes, ++n);
    auto t0 = Clock::now();
    bool ok = s.commit_durable();
    auto t1 = Clock::now();
    if (!ok) state.SkipWithError("commit failed");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_DurableCommit30)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Reading the same 30 keys back (what a house's load costs).
void BM_ReadBack30(benchmark::State& state) {
  eng::PrefStore s;
  auto writes = house_save();
  burst(s, writes, 1);
  for (auto _ : state) {
    double sum = 0;
    for (const Write& w : writes) {
      switch (w.kind) {
        case Kind::Int:
          sum += s.get_int(w.key);
          break;
        case Kind::Float:
          sum += s.get_float(w.key);
          break;
        case Kind::String:
          sum += static_cast<double>(s.get_string(w.key).size());
          break;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadBack30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
