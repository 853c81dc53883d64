// Progress survives crashes: a scripted session (buying, collecting, buying crates,
// upgrading) is killed at a random frame, again and again. After each crash the save
// passes SQLite's integrity check and holds exactly what the same session had committed
// by that frame, as recorded by a twin run that stops there instead of crashing. And a
// kill right after each kind of purchase never leaves the item without its payment, or
// the payment without its item, once the game has started again.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "core/game_controller.h"
#include "engine/platform/random.h"
#include "engine/store/pref_store.h"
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
  for (const char* op : {"But_Carrying_Upgrade", "But_Speed_Upgrade", "But_Power_Upgrade"}) {
    script.push_back(std::string("call @GarageController GarageController ") + op);
    wait(0.5);
  }
  script.push_back("call @GarageController GarageController But_GoMap");
  wait(3);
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

// Runs the session until `frame` in a child process; then either crashes or writes what
// the store holds (committed at the end of that frame) to `dump`.
void child(const std::string& store, long long frame, bool crash, const std::string& dump) {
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
  for (const std::string& line : session_lines()) {
    d.run_line(line);
    if (app.world().time().frame() >= frame) break;
  }
  if (crash) std::raise(SIGKILL);
  std::ofstream f(dump);
  for (const std::string& k : eng::prefs().keys()) {
    auto t = eng::prefs().type_of(k);
    std::string v = *t == eng::PrefType::Int     ? std::to_string(eng::prefs().get_int(k))
                    : *t == eng::PrefType::Float ? std::to_string(eng::prefs().get_float(k))
                                                 : eng::prefs().get_string(k);
    f << k << '\t' << eng::pref_type_name(*t) << '\t' << (is_stamp(k) ? std::string("<stamp>") : v)
      << '\n';
  }
  f.close();
  _exit(0);
}

void run_child(const std::string& store, long long frame, bool crash, const std::string& dump) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) child(store, frame, crash, dump);
  int status = 0;
  waitpid(pid, &status, 0);
  if (crash)
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child crashed at frame " << frame;
  else
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    for (const std::string& p : {crashed, twin})
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p + suffix);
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
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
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
    for (const std::string& line : lines)
      if (!d.run_line(line)) _exit(4);  // the purchase never happened: the trial is wrong
    d.frames(after);
    std::raise(SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status))
      << "the purchase did not run (exit " << WEXITSTATUS(status) << ")";
}

// Starts the game again on the store, lets it run a second, quits, and dumps the store.
void start_again_and_dump(const std::string& store, const std::string& dump) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    hv::Options o;
    o.headless = true;
    o.prefs = store;
    o.lang = "eng";
    hv::GameApp app(o);
    if (!app.start()) _exit(3);
    test::skip_intro(app.world());
    std::ostringstream out;
    hv::Driver d(app, out);
    d.frames(60);
    app.quit();
    eng::prefs().close();
    eng::PrefStore s;
    if (!s.open(store)) _exit(5);
    std::ofstream f(dump);
    for (const std::string& k : s.keys()) {
      auto t = *s.type_of(k);
      std::string v = t == eng::PrefType::Int     ? std::to_string(s.get_int(k))
                      : t == eng::PrefType::Float ? std::to_string(s.get_float(k))
                                                  : s.get_string(k);
      f << k << '\t' << eng::pref_type_name(t) << '\t' << v << '\n';
    }
    f.close();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store + suffix);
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
