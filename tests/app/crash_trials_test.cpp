// Progress survives crashes: a scripted session (buying, collecting, buying crates,
// upgrading) is killed at a random frame, again and again. After each crash the save
// passes SQLite's integrity check and holds exactly what the same session had committed
// by that frame, as recorded by a twin run that stops there instead of crashing. Besides
// the random frames: right after each kind of purchase, at each write of a scene change,
// and a session whose N-th write fails (or whose disk fills at the N-th), for every N.
// And a kill right after each kind of purchase never leaves the item without its payment,
// or the payment without its item, once the game has started again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "app/driver.h"
#include "app/game_app.h"
#include "core/game_controller.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/store/pref_store.h"
#include "support/engine/faulty_files.h"
#include "support/skip_intro.h"

namespace {
namespace fs = std::filesystem;

// One frame a line, so a trial can stop at any frame.
std::vector<std::string> session_lines() {
  std::vector<std::string> script;
  auto wait = [&](double s) {
    for (int i = 0; i < static_cast<int>(s * 60); ++i) script.push_back("frames 1");
  };
  wait(0.5);
  script.push_back("click Place_1/site_canvas/anchor/but_pop_up_buy_plant");
  wait(1);
  script.push_back("click pop_up_buy_houses/panel/kind_0/but_money");
  wait(11);  // the finished houses end an earning cycle and save
  script.push_back("click Place_0/site_canvas/anchor/but_money_give");
  wait(1);
  script.push_back("call SceneController ResourceShopController Settings 0");
  wait(1);
  script.push_back("click pop_up_res_shop/panel/but_plus");
  script.push_back("click pop_up_res_shop/panel/but_plus");
  script.push_back("click pop_up_res_shop/panel/but_buy_money");
  wait(2);
  script.push_back("call UI_end_to_end EndToEnd But_Change_Car");
  wait(2);
  for (const char* op : {"But_Carrying_Upgrade", "But_Speed_Upgrade", "But_Power_Upgrade",
                         "But_Arrow_Right", "But_Buy_Money"}) {
    script.push_back(std::string("call @GarageController GarageController ") + op);
    wait(0.5);
  }
  script.push_back("call @GarageController GarageController But_GoMap");
  wait(3);
  script.push_back("call \"Территория 1\" TerritoryController But_Buy");
  wait(1);
  return script;
}

void seed(const std::string& path) {
  eng::PrefStore s;
  ASSERT_TRUE(s.open(path));
  s.set_float("money", 50000.0f);
  s.set_int("tutorial_stage", 999);
  s.set_int("tutorial_complite", 1);
  for (int id : {0, 2, 3}) {
    std::string h = "house_" + std::to_string(id);
    s.set_int(h + "_house_buying", 1);
    s.set_int(h + "_buying_house_id", 0);
    s.set_int(h + "_plant_active", 1);
    s.set_int(h + "_house_build", 1);
    s.set_float(h + "_revenue_per_sec", 3.0f);
    s.set_int(std::to_string(id) + "house_lvl", 1);
    s.set_int(h + "_all_need_res", 1);
    s.set_string(h + "_need_res_name_0", "Кирпич");
    s.set_string(h + "_need_res_id_0", "brick");
    s.set_int(h + "_need_res_count_0", 30);
    s.set_int(h + "_curr_res_count_0", 0);
    s.set_int(h + "_res_id_0", 5);
  }
  s.commit_durable();
}

using Dump = std::map<std::string, std::pair<std::string, std::string>>;  // key -> (type, value)

bool is_stamp(const std::string& key) {
  return key == "LastSession" || key.rfind("House_Revenue_Save", 0) == 0 ||
         (key.rfind("territory", 0) == 0 && key.size() > 11 &&
          key.find("LastSession") != std::string::npos);
}

// How a child runs the session.
struct Plan {
  long long frame = LLONG_MAX;  // stops after the line that reaches this frame
  long line = LONG_MAX;         // ... or after this line
  bool crash = false;           // ... with SIGKILL instead of a dump
  std::string dump;             // where the store's view goes at the stop
  long kill_line = -1;          // before this line, arms a kill at the ...
  long kill_write = 0;          // ... n-th write operation from there
  std::string progress;         // the index of the line being run (8 bytes)
  std::string frames;           // the frame after each line, one a line
};

// A store's keys with their types and values, one a line; stamps masked when asked.
void write_view(const eng::PrefStore& s, const std::string& dump, bool mask_stamps) {
  std::ofstream f(dump);
  for (const std::string& k : s.keys()) {
    auto t = *s.type_of(k);
    std::string v = t == eng::PrefType::Int     ? std::to_string(s.get_int(k))
                    : t == eng::PrefType::Float ? std::to_string(s.get_float(k))
                                                : s.get_string(k);
    f << k << '\t' << eng::pref_type_name(t) << '\t'
      << (mask_stamps && is_stamp(k) ? std::string("<stamp>") : v) << '\n';
  }
}

void remove_store(const std::string& p) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p + suffix);
}

// The game on `store` in a child process, past the intro, played by `body` through the
// driver (`before` runs first, before the game opens its store); then the child exits 0,
// unless the body ended it. The parent waits and gets the child's wait status.
int in_game_child(const std::string& store,
                  const std::function<void(hv::GameApp&, hv::Driver&)>& body,
                  const std::function<void()>& before = {}) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    test::FaultyFiles::reset();
    if (before) before();
    eng::random_seed(7);
    hv::Options o;
    o.headless = true;
    o.prefs = store;
    o.lang = "eng";
    hv::GameApp app(o);
    if (!app.start()) _exit(3);
    test::skip_intro(app.world());
    std::ostringstream out;
    hv::Driver d(app, out);
    body(app, d);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

bool killed(int status) {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
bool exited_cleanly(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the session in a child process as the plan says, then exits (or is killed).
void run_child(const std::string& store, const Plan& plan) {
  const int status = in_game_child(store, [&](hv::GameApp& app, hv::Driver& d) {
    int progress =
        plan.progress.empty() ? -1 : ::open(plan.progress.c_str(), O_WRONLY | O_CREAT, 0644);
    std::ofstream frames;
    if (!plan.frames.empty()) frames.open(plan.frames);
    const auto lines = session_lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (static_cast<long>(i) == plan.kill_line) test::FaultyFiles::kill_at(plan.kill_write);
      if (progress >= 0) {
        long long at = static_cast<long long>(i);
        if (::pwrite(progress, &at, sizeof at, 0) != sizeof at) _exit(4);
      }
      d.run_line(lines[i]);
      if (frames.is_open()) frames << app.world().time().frame() << '\n';
      if (app.world().time().frame() >= plan.frame || static_cast<long>(i) >= plan.line) break;
    }
    if (plan.kill_line >= 0) {  // no write was left to kill it at
      long long none = -1;
      if (progress >= 0 && ::pwrite(progress, &none, sizeof none, 0) != sizeof none) _exit(4);
    }
    if (plan.crash || plan.kill_line >= 0) std::raise(SIGKILL);
    if (!plan.dump.empty()) write_view(eng::prefs(), plan.dump, true);
  });
  if (plan.crash || plan.kill_line >= 0)
    ASSERT_TRUE(killed(status)) << "the child was killed at frame " << plan.frame;
  else
    ASSERT_TRUE(exited_cleanly(status));
}

void run_child(const std::string& store, long long frame, bool crash, const std::string& dump) {
  Plan p;
  p.frame = frame;
  p.crash = crash;
  p.dump = dump;
  run_child(store, p);
}

Dump read_dump(const std::string& path) {
  Dump d;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) {
    std::istringstream ss(line);
    std::string k, t, v;
    std::getline(ss, k, '\t');
    std::getline(ss, t, '\t');
    std::getline(ss, v);
    d[k] = {t, v};
  }
  return d;
}

// What the crashed child's file holds, read with plain SQLite after an integrity check.
Dump read_file(const std::string& path, std::string& integrity) {
  Dump d;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return d;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW)
    integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    std::string t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    std::string v;
    if (t == "int")
      v = std::to_string(sqlite3_column_int(st, 2));
    else if (t == "float")
      v = std::to_string(static_cast<float>(sqlite3_column_double(st, 2)));
    else
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    d[k] = {t, is_stamp(k) ? std::string("<stamp>") : v};
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return d;
}

// The fifty trials' frames, drawn once; the trials run in ten shards of five, each a test
// of its own, so that each stays well inside a test's time limit under the sanitizers.
constexpr int kTrials = 50, kShards = 10;
std::vector<long long> trial_frames() {
  const long long total = [] {
    long long n = 0;
    for (const std::string& l : session_lines()) n += l == "frames 1" ? 1 : 2;  // a click takes two
    return n;
  }();
  std::mt19937 pick(20261223);
  std::vector<long long> frames;
  for (int t = 0; t < kTrials; ++t)
    frames.push_back(1 + static_cast<long long>(pick() % static_cast<unsigned>(total)));
  return frames;
}

class CrashTrials : public ::testing::TestWithParam<int> {};

TEST_P(CrashTrials, FiftyCrashesAtRandomFramesKeepExactlyWhatWasCommitted) {
  const int shard = GetParam();
  fs::path dir = fs::temp_directory_path() /
                 ("hv_crash_" + std::to_string(getpid()) + "_" + std::to_string(shard));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<long long> frames = trial_frames();
  int trials = 0;
  for (int t = shard; t < kTrials; t += kShards) {
    long long frame = frames[t];
    SCOPED_TRACE("trial " + std::to_string(t) + ", frame " + std::to_string(frame));
    std::string crashed = (dir / "crashed.sqlite3").string(),
                twin = (dir / "twin.sqlite3").string();
    for (const std::string& p : {crashed, twin}) remove_store(p);
    seed(crashed);
    seed(twin);
    run_child(crashed, frame, true, "");
    run_child(twin, frame, false, (dir / "twin.txt").string());
    std::string integrity;
    Dump got = read_file(crashed, integrity);
    Dump want = read_dump((dir / "twin.txt").string());
    EXPECT_EQ(integrity, "ok");
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [k, v] : want) {
      auto it = got.find(k);
      if (it == got.end()) {
        ADD_FAILURE() << "missing after the crash: " << k;
        continue;
      }
      EXPECT_EQ(it->second, v) << k;
    }
    ++trials;
  }
  EXPECT_EQ(trials, kTrials / kShards);
  fs::remove_all(dir);
}
INSTANTIATE_TEST_SUITE_P(Shards, CrashTrials, ::testing::Range(0, kShards));

// Named moments of the session: right after each kind of purchase, and inside the scene
// changes (a kill at each of the first write operations after the change starts).
class CrashPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hv_crash_points_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    lines = session_lines();
    Plan p;
    p.frames = (dir / "frames.txt").string();
    fresh(twin());
    run_child(twin(), p);
    std::ifstream in(p.frames);
    for (long long f; in >> f;) frame_after.push_back(f);
    ASSERT_EQ(frame_after.size(), lines.size());
  }
  void TearDown() override { fs::remove_all(dir); }
  // The last line up to `line` that ran a frame: its end committed everything before it
  // (a line that runs no frame, such as a call, has committed nothing yet).
  long committed_by(long line) const {
    while (line > 0 && frame_after[line] == frame_after[line - 1]) --line;
    return line;
  }
  std::string crashed() const { return (dir / "crashed.sqlite3").string(); }
  std::string twin() const { return (dir / "twin.sqlite3").string(); }
  static void fresh(const std::string& p) {
    remove_store(p);
    seed(p);
  }
  // The store's view of a run stopped after `line`.
  const Dump& twin_after(long line) {
    auto it = twins.find(line);
    if (it != twins.end()) return it->second;
    fresh(twin());
    Plan p;
    p.line = line;
    p.dump = (dir / "twin.txt").string();
    run_child(twin(), p);
    return twins[line] = read_dump(p.dump);
  }
  // The crashed file: sound, and exactly what was committed by the end of one of the lines.
  void expect_one_of(const std::vector<long>& after_lines) {
    std::string integrity;
    Dump got = read_file(crashed(), integrity);
    EXPECT_EQ(integrity, "ok");
    std::string diff;
    for (long l : after_lines) {
      const Dump& want = twin_after(committed_by(l));
      if (got == want) return;
      diff.clear();
      for (const auto& [k, v] : want) {
        auto g = got.find(k);
        if (g == got.end())
          diff += " missing " + k + ";";
        else if (g->second != v)
          diff += " " + k + " " + g->second.second + " (not " + v.second + ");";
      }
      for (const auto& [k, v] : got)
        if (!want.count(k)) diff += " extra " + k + ";";
    }
    ADD_FAILURE() << "the file holds no committed state; against the state after line "
                  << after_lines.back() << ":" << diff;
  }
  fs::path dir;
  std::vector<std::string> lines;
  std::vector<long long> frame_after;  // the frame count after each line
  std::map<long, Dump> twins;
};

// Each kind of purchase is a test of its own (the sanitizer build stays inside a test's
// time limit): its line, killed right after it and a frame later.
class PurchaseKill : public CrashPoints, public ::testing::WithParamInterface<const char*> {};

TEST_P(PurchaseKill, KeepsThePurchaseAndItsPaymentOrNeither) {
  long i = 1;
  while (i + 2 < static_cast<long>(lines.size()) &&
         lines[static_cast<size_t>(i)].find(GetParam()) == std::string::npos)
    ++i;
  ASSERT_LT(i + 2, static_cast<long>(lines.size())) << "the session buys " << GetParam();
  SCOPED_TRACE(lines[static_cast<size_t>(i)]);
  // A click is taken at the next frame; a call at once, and committed with the next frame.
  EXPECT_NE(twin_after(i + 1).at("money"), twin_after(i - 1).at("money"))
      << "the payment is in the save with the purchase";
  for (long stop : {i, i + 1}) {  // right after it, and a frame later
    SCOPED_TRACE("killed after line " + std::to_string(stop));
    fresh(crashed());
    Plan p;
    p.line = stop;
    p.crash = true;
    run_child(crashed(), p);
    expect_one_of({stop});
  }
}
INSTANTIATE_TEST_SUITE_P(Kinds, PurchaseKill,
                         ::testing::Values("kind_0/but_money", "but_money_give", "but_buy_money",
                                           "But_Carrying_Upgrade", "But_Speed_Upgrade",
                                           "But_Power_Upgrade", "But_Buy_Money",
                                           "TerritoryController But_Buy"),
                         [](const auto& info) { return "kind_" + std::to_string(info.index); });

// The first eight write operations after each scene change starts, two to a test (each
// well inside a test's time limit under the sanitizers on a busy machine).
class SceneChangeKill : public CrashPoints,
                        public ::testing::WithParamInterface<std::tuple<const char*, int>> {};

TEST_P(SceneChangeKill, LeavesACommittedState) {
  const auto [change, first] = GetParam();
  long i = 1;
  while (i < static_cast<long>(lines.size()) &&
         lines[static_cast<size_t>(i)].find(change) == std::string::npos)
    ++i;
  ASSERT_LT(i, static_cast<long>(lines.size())) << "the session changes scene by " << change;
  for (long k = first; k < first + 2; ++k) {
    SCOPED_TRACE(lines[static_cast<size_t>(i)] + ", killed at write " + std::to_string(k));
    fresh(crashed());
    Plan p;
    p.kill_line = i;
    p.kill_write = k;
    p.progress = (dir / "progress").string();
    run_child(crashed(), p);
    long long during = -1;
    std::ifstream(p.progress, std::ios::binary)
        .read(reinterpret_cast<char*>(&during), sizeof during);
    ASSERT_GE(during, i) << "killed by a write, not at the end";
    EXPECT_LE(during, i + 30) << "within half a second of the change";
    expect_one_of({static_cast<long>(during) - 1, static_cast<long>(during)});
  }
}
INSTANTIATE_TEST_SUITE_P(Writes, SceneChangeKill,
                         ::testing::Combine(::testing::Values("But_Change_Car", "But_GoMap"),
                                            ::testing::Values(1, 3, 5, 7)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_from_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// ---- failing writes -----------------------------------------------------------------

std::vector<std::string> short_session() {
  return {"wait 0.5",
          "click Place_1/site_canvas/anchor/but_pop_up_buy_plant",
          "wait 1",
          "click pop_up_buy_houses/panel/kind_0/but_money",
          "wait 2",
          "call SceneController ResourceShopController Settings 0",
          "wait 0.5",
          "click pop_up_res_shop/panel/but_plus",
          "click pop_up_res_shop/panel/but_buy_money",
          "wait 1"};
}

struct SessionEnd {
  bool saved = false;  // the store's close said the session reached the file
  long writes = 0;
  bool said = false;  // a line said the progress is not saved
};

// Plays the short session and quits, in a child, with the n-th write failing (or, with
// `full`, every write from the n-th on).
SessionEnd play_failing(const std::string& store, long n, bool full, const std::string& result) {
  const int status = in_game_child(
      store,
      [&](hv::GameApp& app, hv::Driver& d) {
        for (const std::string& line : short_session()) d.run_line(line);
        app.quit();
        bool saved = eng::prefs().close();
        bool said = false;
        for (const std::string& l : eng::log_lines())
          said |= l.find("is not saved") != std::string::npos;
        std::ofstream(result) << saved << ' ' << test::FaultyFiles::writes() << ' ' << said << '\n';
      },
      [&] {
        if (n > 0 && full) test::FaultyFiles::fail_from(n, SQLITE_FULL);
        if (n > 0 && !full) test::FaultyFiles::fail_one(n, SQLITE_IOERR_WRITE);
        eng::clear_log_lines();
      });
  SessionEnd end;
  EXPECT_TRUE(exited_cleanly(status)) << "the session ended by itself";
  std::ifstream(result) >> end.saved >> end.writes >> end.said;
  return end;
}

// Every N of the session, in ten shards (N modulo 10), each a test of its own.
constexpr int kIoShards = 10;
class IoFaultTrials : public ::testing::TestWithParam<int> {};

TEST_P(IoFaultTrials, EveryFailedWriteOfASessionLeavesItWholeOrSaysSo) {
  const int shard = GetParam();
  fs::path dir = fs::temp_directory_path() /
                 ("hv_io_faults_" + std::to_string(getpid()) + "_" + std::to_string(shard));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string store = (dir / "prefs.sqlite3").string(),
                    result = (dir / "result.txt").string();
  auto fresh = [&] {
    remove_store(store);
    seed(store);
  };
  fresh();
  SessionEnd clean = play_failing(store, 0, false, result);
  ASSERT_TRUE(clean.saved);
  ASSERT_GT(clean.writes, 10);
  std::string integrity;
  const Dump whole = read_file(store, integrity);
  ASSERT_EQ(integrity, "ok");
  int tried = 0, kept = 0, said = 0;
  for (bool full : {false, true})
    for (long n = 1 + shard; n <= clean.writes; n += kIoShards) {
      SCOPED_TRACE(std::string(full ? "disk full from write " : "write ") + std::to_string(n) +
                   " fails");
      fresh();
      SessionEnd end = play_failing(store, n, full, result);
      ++tried;
      std::string ok;
      Dump got = read_file(store, ok);
      EXPECT_EQ(ok, "ok");
      for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << "never moved aside";
      if (end.saved) {
        ++kept;
        EXPECT_EQ(got, whole) << "a session its store says it saved is whole";
        EXPECT_FALSE(end.said);
      } else {
        ++said;
        EXPECT_TRUE(end.said) << "a session not saved says so";
        EXPECT_EQ(got.count("tutorial_complite"), 1u) << "the save from before is kept";
      }
      if (!full) {
        EXPECT_TRUE(end.saved) << "one failed write is tried again";
      }
    }
  std::cout << "io faults: " << tried << " sessions (" << clean.writes << " writes each), " << kept
            << " saved whole, " << said << " said they were not\n";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Shards, IoFaultTrials, ::testing::Range(0, kIoShards));

// ---- a kill right after each kind of purchase ------------------------------------------

constexpr float kMoney = 50000.0f, kRubies = 500.0f;

void seed_rich(const std::string& path) {
  seed(path);
  eng::PrefStore s;
  ASSERT_TRUE(s.open(path));
  s.set_float("ruby", kRubies);
  s.commit_durable();
}

// Runs `lines`, then `after` frames more, then dies with no notification.
void purchase_then_kill(const std::string& store, const std::vector<std::string>& lines,
                        int after) {
  const int status = in_game_child(store, [&](hv::GameApp&, hv::Driver& d) {
    for (const std::string& line : lines)
      if (!d.run_line(line)) _exit(4);  // the purchase never happened: the trial is wrong
    d.frames(after);
    std::raise(SIGKILL);
  });
  ASSERT_TRUE(killed(status)) << "the purchase did not run (exit " << WEXITSTATUS(status) << ")";
}

// Starts the game again on the store, lets it run a second, quits, and dumps the store.
void start_again_and_dump(const std::string& store, const std::string& dump) {
  const int status = in_game_child(store, [&](hv::GameApp& app, hv::Driver& d) {
    d.frames(60);
    app.quit();
    eng::prefs().close();
    eng::PrefStore s;
    if (!s.open(store)) _exit(5);
    write_view(s, dump, false);
  });
  ASSERT_TRUE(exited_cleanly(status));
}

std::string value_of(const Dump& d, const std::string& key) {
  auto it = d.find(key);
  return it == d.end() ? std::string() : it->second.second;
}
float number_of(const Dump& d, const std::string& key, float absent) {
  std::string v = value_of(d, key);
  return v.empty() ? absent : std::stof(v);
}

struct Purchase {
  const char* name;
  std::vector<std::string> way;  // the way to it; its last line is the purchase
  bool rubies;                   // paid with rubies, not coins
  std::function<bool(const Dump&)> has_item;
  bool other_untouched = true;  // the other currency is not spent on the way
};

std::vector<Purchase> purchases() {
  const std::string garage = "call UI_end_to_end EndToEnd But_Change_Car";
  auto house = [](int id) {
    return [id](const Dump& d) {
      return value_of(d, "house_" + std::to_string(id) + "_house_buying") == "1";
    };
  };
  auto truck = [](int i) {
    return [i](const Dump& d) {
      return value_of(d, "cars_type_" + std::to_string(i)) == "active" &&
             value_of(d, "car_active") == std::to_string(i);
    };
  };
  auto level = [](const char* track) {
    return [track](const Dump& d) { return number_of(d, std::string(track) + "_lvl_0", 0) >= 1; };
  };
  // Crates: a delivery whose truck never moved off is paid back at the next start, so
  // nothing of it is left either way.
  auto no_delivery = [](const Dump& d) {
    return d.count("delivery_paid_money") + d.count("delivery_paid_ruby") > 0;
  };
  auto land_bought = [](const Dump& d) {
    return value_of(d, "territory1active") == "1" || value_of(d, "territory_1buyed") == "1";
  };
  const std::string res = "call SceneController ResourceShopController Settings 0";
  const std::string plus = "click pop_up_res_shop/panel/but_plus";
  const std::string land = "click \"Территория 1/land_canvas/anchor/but_buy\"";
  return {
      // As found: a truck upgrade was stored, its price not.
      {"carrying upgrade",
       {garage, "wait 2", "click ui/stats/row_carrying/but_carrying_upg"},
       false,
       level("car_carrying")},
      {"speed upgrade",
       {garage, "wait 2", "click ui/stats/row_speed/but_speed_upg"},
       false,
       level("car_speed")},
      {"power upgrade",
       {garage, "wait 2", "click ui/stats/row_power/but_power_upg"},
       false,
       level("car_power")},
      {"house for coins",
       {"wait 0.5", "click Place_1/site_canvas/anchor/but_pop_up_buy_plant", "wait 1",
        "click pop_up_buy_houses/panel/kind_0/but_money"},
       false,
       house(1)},
      {"house for rubies",
       {"wait 0.5", "click Place_4/site_canvas/anchor/but_pop_up_buy_plant", "wait 1",
        "click pop_up_buy_houses/panel/kind_0/but_ruby"},
       true,
       house(4)},
      {"crates for coins",
       {"wait 0.5", res, "wait 1", plus, plus, "click pop_up_res_shop/panel/but_buy_money"},
       false,
       no_delivery},
      {"crates for rubies",
       {"wait 0.5", res, "wait 1", plus, plus, "click pop_up_res_shop/panel/but_buy_ruby"},
       true,
       no_delivery},
      {"truck for coins",
       {garage, "wait 2", "call @GarageController GarageController CarChoose 1",
        "click ui/but_buy_money"},
       false,
       truck(1)},
      {"truck for rubies",
       {garage, "wait 2", "call @GarageController GarageController CarChoose 2",
        "click ui/but_buy_ruby"},
       true,
       truck(2)},
      {"land", {"wait 0.5", land}, false, land_bought},
      {"land opened for rubies",
       {"wait 0.5", land, "wait 1", "click territory_pop_up/panel/but_reward"},
       true,
       [](const Dump& d) { return value_of(d, "territory_1buyed") == "1"; },
       false},
  };
}

// One purchase a case (each a few restarts of the game, well inside a test's time limit
// under the sanitizers); the first is the fault as found.
class PurchaseCrash : public ::testing::TestWithParam<int> {};

TEST_P(PurchaseCrash, AKillRightAfterItKeepsThePaymentWithWhatItBought) {
  const std::vector<Purchase> all = purchases();
  const Purchase& p = all.at(static_cast<size_t>(GetParam()));
  fs::path dir = fs::temp_directory_path() /
                 ("hv_buy_crash_" + std::to_string(getpid()) + "_" + std::to_string(GetParam()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string store = (dir / "prefs.sqlite3").string();
  const std::string dump = (dir / "after.txt").string();
  for (int after : {0, 2}) {
    SCOPED_TRACE(std::string(p.name) + ", killed " + std::to_string(after) + " frames after");
    remove_store(store);
    seed_rich(store);
    purchase_then_kill(store, p.way, after);
    start_again_and_dump(store, dump);
    Dump d = read_dump(dump);
    const float money = number_of(d, "money", 0), ruby = number_of(d, "ruby", 10);
    const bool paid = p.rubies ? ruby < kRubies : money < kMoney;
    if (p.other_untouched) {
      EXPECT_EQ(p.rubies ? money : ruby, p.rubies ? kMoney : kRubies) << "the other currency";
    }
    EXPECT_EQ(paid, p.has_item(d))
        << (paid ? "paid, and nothing to show for it" : "bought, and never paid for");
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PurchaseCrash,
                         ::testing::Range(0, static_cast<int>(purchases().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                           std::string n;
                           for (char c :
                                std::string(purchases()[static_cast<size_t>(i.param)].name))
                             if (std::isalnum(static_cast<unsigned char>(c))) n += c;
                           return n;
                         });
}  // namespace
