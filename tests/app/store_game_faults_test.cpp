// The game's binary against store faults it meets in the field: another program's lock at
// the quit, a second game on the same save, a prefs table of another definition. What
// the player sees is the line on stderr and the exit code.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/platform/clock.h"
#include "engine/store/pref_store.h"
#include "support/engine/other_connection.h"
#include "support/engine/temp_folder.h"
#include "support/game_process.h"

namespace {

using Other = test::OtherConnection;

class StoreGameFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    store = folder.file();
    eng::PrefStore s;
    ASSERT_TRUE(s.open(store));
    s.set_float("money", 500.0f);
    s.set_int("tutorial_stage", 999);
    s.set_int("tutorial_complite", 1);
  }
  std::string script(const std::string& text) {
    static int n = 0;
    std::string p = folder.path().string() + "/s" + std::to_string(n++) + ".txt";
    std::ofstream(p) << text;
    return p;
  }
  test::TempFolder folder{"hv_game_faults"};
  std::string store;
};

// Before: the quit's progress was lost, the game exited 0 and said nothing.
TEST_F(StoreGameFaults, ALockHeldThroughTheQuitMakesItFailAndSaySo) {
  Other holder(store);
  ASSERT_TRUE(holder.exec("BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('theirs','int',1)"));
  auto end = test::run_game({"--headless", "--prefs", store, "--script", script("wait 1\nquit\n")});
  EXPECT_EQ(end.signal, 0) << end.err;
  EXPECT_EQ(end.code, 1) << end.err;
  EXPECT_NE(end.err.find("held by another program"), std::string::npos) << end.err;
  EXPECT_NE(end.err.find("the progress of this session is not saved"), std::string::npos)
      << end.err;
  ASSERT_TRUE(holder.exec("ROLLBACK"));
  EXPECT_EQ(holder.one("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(holder.one("SELECT value FROM prefs WHERE key='money'"), "500.0");
}

TEST_F(StoreGameFaults, ALockGivenUpDuringTheQuitsWaitLetsTheQuitSave) {
  Other holder(store);
  ASSERT_TRUE(holder.exec("BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('theirs','int',1)"));
  test::GameProcess game(
      {"--headless", "--prefs", store, "--script", script("wait 1\nscene\nquit\n")});
  ASSERT_TRUE(game.wait_for_out("\"scene\"", 120)) << game.err_so_far();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(holder.exec("COMMIT"));
  auto end = game.wait(120);
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_NE(holder.one("SELECT value FROM prefs WHERE key='LastSession'"), "<none>");
  EXPECT_EQ(holder.one("SELECT value FROM prefs WHERE key='theirs'"), "1");
}

// Two games on one save: the second says so, writes nothing and its quit says its
// progress is not saved; the first goes on saving and ends on SIGTERM as on a quit.
TEST_F(StoreGameFaults, TwoGamesNeverBothWrite) {
  test::GameProcess first(
      {"--headless", "--prefs", store, "--script", script("scene\nwait 3600\n")});
  ASSERT_TRUE(first.wait_for_out("\"scene\"", 120)) << first.err_so_far();
  auto second = test::run_game({"--headless", "--prefs", store, "--script",
                                script("pref money\nclock_advance 86400\nquit\n")});
  EXPECT_NE(second.err.find("is in use by another game"), std::string::npos) << second.err;
  EXPECT_NE(second.out.find(R"("value":500.0)"), std::string::npos)
      << "it reads the save: " << second.out;
  EXPECT_EQ(second.code, 1);
  EXPECT_NE(second.err.find("the progress of this session is not saved"), std::string::npos)
      << second.err;
  first.send(SIGTERM);
  auto end = first.wait(120);
  EXPECT_EQ(end.code, 128 + SIGTERM) << end.err;
  Other o(store);
  const std::string stamp = o.one("SELECT value FROM prefs WHERE key='LastSession'");
  const std::string later =
      eng::format_stamp(eng::epoch_to_local(eng::clock_now_epoch() + 6 * 3600));
  EXPECT_NE(stamp, "<none>");
  EXPECT_LT(stamp, later) << "the second game's stamp, a day ahead, never reached the file";
}

// A prefs table whose keys compare without case: the stored money was overwritten with 0,
// before. Now the file is moved aside whole, with one line, and the game starts afresh.
TEST_F(StoreGameFaults, AForeignPrefsTableIsMovedAsideWithOneLine) {
  std::filesystem::remove(store);
  std::filesystem::remove(store + "-wal");
  std::filesystem::remove(store + "-shm");
  {
    Other o(store);
    ASSERT_TRUE(o.exec(
        "CREATE TABLE prefs (key TEXT PRIMARY KEY COLLATE NOCASE NOT NULL, type TEXT NOT NULL "
        "CHECK (type IN ('int','float','string')), value NOT NULL);"
        "INSERT INTO prefs VALUES ('money','float',500.0),('tutorial_stage','int',999)"));
  }
  auto end = test::run_game({"--headless", "--prefs", store, "--script", script("wait 1\nquit\n")});
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_NE(end.err.find("collation of its own"), std::string::npos) << end.err;
  std::string aside;
  for (auto& e : std::filesystem::directory_iterator(folder.path()))
    if (e.path().string().find(".corrupt-") != std::string::npos) aside = e.path().string();
  ASSERT_FALSE(aside.empty());
  Other o(aside);
  EXPECT_EQ(o.one("SELECT value FROM prefs WHERE key='money'"), "500.0") << "kept whole";
}

}  // namespace
