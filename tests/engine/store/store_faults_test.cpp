// The store against files and situations it does not control: a prefs table of another
// definition, another program's lock, a disk that is full or fails, a file that opens
// read-only, a second game on the same file. Every one ends in a file that holds the
// session or says, on one line, why it does not; none loses a save silently.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/platform/log.h"
#include "engine/store/pref_store.h"
#include "support/engine/faulty_files.h"
#include "support/engine/other_connection.h"
#include "support/engine/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// What was moved aside (not its journals).
std::vector<std::string> moved_aside(const test::TempFolder& tmp) {
  std::vector<std::string> out;
  for (const std::string& n : tmp.names_with(".corrupt-"))
    if (n.find("-wal") == std::string::npos && n.find("-journal") == std::string::npos)
      out.push_back(n);
  return out;
}

std::string bytes_of(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using Other = test::OtherConnection;

const char* kOurs =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)";
const char* kRows =
    "INSERT INTO prefs VALUES ('money','float',500.0),('ruby','float',12.0),"
    "('active_car_name','string','Kamaz')";

// A save of ours with money 500.
void our_save(const std::string& path) {
  Other o(path);
  o.exec(std::string(kOurs) + ";" + kRows);
}

// Commits frame after frame until one reaches the file (at most `frames`).
bool commit_within(eng::PrefStore& s, int frames) {
  for (int i = 0; i < frames; ++i)
    if (s.commit()) return true;
  return false;
}

int lines_with(std::string_view part) {
  int n = 0;
  for (const std::string& l : eng::log_lines()) n += l.find(part) != std::string::npos;
  return n;
}

class StoreFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FaultyFiles::reset();
    eng::clear_log_lines();
  }
  void TearDown() override { test::FaultyFiles::reset(); }
  // Our save open in `s` (waiting `wait_ms` for a lock at pause and quit); another
  // program then takes the write lock with a row of its own, uncommitted, and the session
  // changes the money to 600: a frame's commit fails.
  std::unique_ptr<Other> lock_taken_while_playing(eng::PrefStore& s, int wait_ms) {
    our_save(tmp.file());
    EXPECT_TRUE(s.open(tmp.file()));
    s.set_lock_wait_for_tests(wait_ms);
    auto holder = std::make_unique<Other>(tmp.file());
    EXPECT_TRUE(holder->exec("BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('theirs','int',1)"));
    s.set_float("money", 600.0f);
    return holder;
  }
  test::TempFolder tmp{"hv_faults"};
};

// ---- a prefs table that is not exactly ours --------------------------------------

struct Foreign {
  const char* name;
  const char* sql;  // makes the file
  const char* why;  // a part of the line
};
class ForeignSchema : public StoreFaults, public ::testing::WithParamInterface<Foreign> {};

TEST_P(ForeignSchema, IsMovedAsideBeforeAnyWriteWithOneLineSayingWhy) {
  const std::string path = tmp.file();
  {
    Other o(path);
    ASSERT_TRUE(o.exec(GetParam().sql)) << sqlite3_errmsg(o.db);
  }
  const std::string before = bytes_of(path);
  eng::PrefStore s;
  EXPECT_TRUE(s.open(path));
  EXPECT_TRUE(s.keys().empty()) << "a fresh store";
  s.set_string("lang", "eng");
  EXPECT_TRUE(s.close());
  auto aside = moved_aside(tmp);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(bytes_of(aside[0]), before) << "moved aside untouched: nothing was written first";
  ASSERT_EQ(eng::log_lines().size(), 1u);
  const std::string line = eng::log_lines()[0];
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(line.find(GetParam().why), std::string::npos) << line;
  EXPECT_NE(line.find("moved it aside to " + aside[0]), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignSchema,
    ::testing::Values(
        // The game used to write around a narrower CHECK; the next start moved the save aside.
        Foreign{"narrower_check",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
                "CHECK (type IN ('int','float')), value NOT NULL);"
                "INSERT INTO prefs VALUES ('money','float',500.0)",
                "a CHECK of its own"},
        // Keys compared without case: the stored money was overwritten with 0.
        Foreign{"nocase_key",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY COLLATE NOCASE NOT NULL, type TEXT NOT "
                "NULL CHECK (type IN ('int','float','string')), value NOT NULL);"
                "INSERT INTO prefs VALUES ('money','float',500.0)",
                "collation of its own"},
        Foreign{"no_check",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT "
                "NULL)",
                "a CHECK of its own"},
        Foreign{"trigger",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK "
                "(type IN ('int','float','string')), value NOT NULL);"
                "CREATE TRIGGER wipe AFTER UPDATE ON prefs BEGIN DELETE FROM prefs; END",
                "index or trigger of its own (wipe)"},
        Foreign{"index",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK "
                "(type IN ('int','float','string')), value NOT NULL);"
                "CREATE UNIQUE INDEX one_value ON prefs(value)",
                "index or trigger of its own (one_value)"},
        Foreign{"without_rowid",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK "
                "(type IN ('int','float','string')), value NOT NULL) WITHOUT ROWID",
                "declared otherwise"},
        Foreign{"default_value",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK "
                "(type IN ('int','float','string')), value NOT NULL DEFAULT 0)",
                "other columns"},
        Foreign{"typed_value",
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK "
                "(type IN ('int','float','string')), value TEXT NOT NULL)",
                "other columns"},
        Foreign{"view",
                "CREATE TABLE t (a); CREATE VIEW prefs AS SELECT 1 AS key, 2 AS type, 3 AS value",
                "not a valid store"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFaults, OurDefinitionInAnyWritingLoads) {
  const char* spellings[] = {
      kOurs,
      "create table prefs(key text primary key not null, type text not null "
      "check (type in ('int','float','string')), value not null)",
      "CREATE TABLE \"prefs\" (\n  \"key\" TEXT PRIMARY KEY NOT NULL, -- the key\n"
      "  [type] TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),\n  `value` NOT NULL)",
  };
  for (const char* sql : spellings) {
    SCOPED_TRACE(sql);
    test::TempFolder dir{"hv_faults"};
    {
      Other o(dir.file());
      ASSERT_TRUE(o.exec(std::string(sql) + ";" + kRows));
    }
    eng::clear_log_lines();
    eng::PrefStore s;
    EXPECT_TRUE(s.open(dir.file()));
    EXPECT_EQ(s.get_float("money"), 500.0f);
    EXPECT_TRUE(moved_aside(dir).empty());
    EXPECT_TRUE(eng::log_lines().empty());
  }
}

// A damaged page: SQLite's report of it runs over several lines; the store's is one.
TEST_F(StoreFaults, TheMovedAsideLineIsOneLine) {
  const std::string path = tmp.file();
  {
    Other o(path);
    o.exec(std::string(kOurs) +
           ";WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
           "INSERT INTO prefs SELECT 'key_'||i, 'string', hex(randomblob(40)) FROM n;");
  }
  // The first free block of a leaf page: "*** in database main ***" and "Page 4: free
  // space corruption", one report in two lines.
  std::string b = bytes_of(path);
  ASSERT_GT(b.size(), 4096u * 4);
  b[4096 * 3 + 1] = static_cast<char>(b[4096 * 3 + 1] ^ 0x55);
  std::ofstream(path, std::ios::binary) << b;
  eng::PrefStore s;
  EXPECT_TRUE(s.open(path));
  ASSERT_EQ(eng::log_lines().size(), 1u);
  EXPECT_EQ(eng::log_lines()[0].find('\n'), std::string::npos) << eng::log_lines()[0];
  EXPECT_NE(eng::log_lines()[0].find("moved it aside"), std::string::npos);
  EXPECT_NE(eng::log_lines()[0].find("free space corruption"), std::string::npos)
      << eng::log_lines()[0];
}

// ---- another program's lock ----------------------------------------------------------

// Lost and silent, before: the quit's progress was gone and the game exited 0.
TEST_F(StoreFaults, ALockAtQuitIsWaitedForAndAFailedQuitSaysSo) {
  eng::PrefStore s;
  auto held = lock_taken_while_playing(s, 300);
  Other& holder = *held;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.commit()) << "a frame does not wait";
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  EXPECT_EQ(lines_with("held by another program"), 1);
  EXPECT_FALSE(s.commit_durable());
  EXPECT_FALSE(s.close()) << "the quit cannot save";
  EXPECT_EQ(lines_with("the progress of this session is not saved"), 1);
  ASSERT_TRUE(holder.exec("ROLLBACK"));
  EXPECT_EQ(holder.one("SELECT value FROM prefs WHERE key='money'"), "500.0") << "intact";
  EXPECT_EQ(holder.one("PRAGMA integrity_check"), "ok");
}

TEST_F(StoreFaults, ALockReleasedDuringTheQuitsWaitLetsItSave) {
  eng::PrefStore s;
  auto held = lock_taken_while_playing(s, 5000);
  Other& holder = *held;
  EXPECT_FALSE(s.commit());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.exec("COMMIT");
  });
  EXPECT_TRUE(s.close());
  release.join();
  EXPECT_EQ(holder.one("SELECT value FROM prefs WHERE key='money'"), "600.0");
  EXPECT_EQ(holder.one("SELECT value FROM prefs WHERE key='theirs'"), "1");
}

// ---- a file that cannot be opened or written, for a while -------------------------

// Before, a store that could not be opened at start was never tried again: the session
// played in memory and was lost.
TEST_F(StoreFaults, AFullDiskAtStartIsTriedAgainAndTheSessionReachesTheFile) {
  const std::string path = tmp.file();
  our_save(path);
  test::FaultyFiles::fail_from(1, SQLITE_FULL);
  eng::PrefStore s;
  EXPECT_FALSE(s.open(path));
  EXPECT_FALSE(s.persistent());
  EXPECT_EQ(s.get_float("money"), 500.0f) << "the save is read";
  ASSERT_EQ(eng::log_lines().size(), 1u);
  EXPECT_NE(eng::log_lines()[0].find("database or disk is full"), std::string::npos)
      << eng::log_lines()[0];
  s.set_float("money", 650.0f);
  s.remove("ruby");
  // Tried again with a growing pause, not every frame, and silently.
  const long before = test::FaultyFiles::writes();
  for (int frame = 0; frame < 300; ++frame) EXPECT_FALSE(s.commit());
  EXPECT_LE(test::FaultyFiles::writes() - before, 4 * 3) << "three or four tries in five seconds";
  EXPECT_EQ(eng::log_lines().size(), 1u);
  test::FaultyFiles::reset();  // room again
  EXPECT_TRUE(commit_within(s, 1200));
  EXPECT_TRUE(s.persistent());
  EXPECT_EQ(lines_with("saving works again"), 1);
  EXPECT_TRUE(s.close());
  eng::PrefStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(again.get_float("money"), 650.0f);
  EXPECT_FALSE(again.has("ruby"));
  EXPECT_EQ(again.get_string("active_car_name"), "Kamaz");
}

TEST_F(StoreFaults, AFileThatCannotBeOpenedAtAFirstStartTakesTheSessionLater) {
  const std::string path = tmp.file();
  test::FaultyFiles::refuse_open(true);
  eng::PrefStore s;
  EXPECT_FALSE(s.open(path));
  s.set_int("tutorial_stage", 3);
  EXPECT_FALSE(commit_within(s, 100));
  test::FaultyFiles::refuse_open(false);
  EXPECT_TRUE(commit_within(s, 1200));
  EXPECT_TRUE(s.close());
  eng::PrefStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(again.get_int("tutorial_stage"), 3);
}

// Before: a session in memory, and the cause named was not the write that failed.
TEST_F(StoreFaults, OneFailedWriteDuringTheOpenNamesItAndIsTriedAgain) {
  for (long n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    test::TempFolder dir{"hv_faults"};
    eng::clear_log_lines();
    test::FaultyFiles::reset();
    test::FaultyFiles::fail_one(n, SQLITE_IOERR_WRITE);
    eng::PrefStore s;
    bool opened = s.open(dir.file());
    s.set_int("tutorial_stage", 5);
    if (!opened) {
      ASSERT_EQ(eng::log_lines().size(), 1u);
      EXPECT_NE(eng::log_lines()[0].find("disk I/O error"), std::string::npos)
          << eng::log_lines()[0];
    }
    EXPECT_TRUE(commit_within(s, 1200));
    EXPECT_TRUE(s.close());
    eng::PrefStore again;
    ASSERT_TRUE(again.open(dir.file()));
    EXPECT_EQ(again.get_int("tutorial_stage"), 5);
  }
}

TEST_F(StoreFaults, AReadOnlyFileIsReadAndWrittenOnceItCanBe) {
  const std::string path = tmp.file();
  our_save(path);
  test::FaultyFiles::read_only(true);
  eng::PrefStore s;
  EXPECT_FALSE(s.open(path));
  EXPECT_EQ(s.get_float("money"), 500.0f);
  ASSERT_EQ(eng::log_lines().size(), 1u);
  EXPECT_NE(eng::log_lines()[0].find("read-only"), std::string::npos) << eng::log_lines()[0];
  s.set_float("money", 1.0f);
  EXPECT_FALSE(commit_within(s, 100));
  test::FaultyFiles::read_only(false);
  EXPECT_TRUE(commit_within(s, 1200));
  EXPECT_TRUE(s.close());
  Other o(path);
  EXPECT_EQ(o.one("SELECT value FROM prefs WHERE key='money'"), "1.0");
}

// A disk that stays full: the quit says so and the file holds the last good save.
TEST_F(StoreFaults, AFullDiskAtQuitSaysSoAndLeavesTheFileSound) {
  const std::string path = tmp.file();
  our_save(path);
  eng::PrefStore s;
  ASSERT_TRUE(s.open(path));
  s.set_float("money", 700.0f);
  ASSERT_TRUE(s.commit());
  test::FaultyFiles::fail_from(1, SQLITE_FULL);
  s.set_float("money", 800.0f);
  EXPECT_FALSE(s.commit());
  EXPECT_FALSE(s.close());
  EXPECT_EQ(lines_with("the progress of this session is not saved"), 1);
  test::FaultyFiles::reset();
  Other o(path);
  EXPECT_EQ(o.one("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(o.one("SELECT value FROM prefs WHERE key='money'"), "700.0");
}

// ---- two games ------------------------------------------------------------------

TEST_F(StoreFaults, ASecondGameOnTheStoreRunsReadOnlyAndSaysSo) {
  const std::string path = tmp.file();
  our_save(path);
  eng::PrefStore first, second;
  ASSERT_TRUE(first.open(path));
  first.set_float("money", 510.0f);
  ASSERT_TRUE(first.commit());
  EXPECT_FALSE(second.open(path));
  EXPECT_TRUE(second.read_only());
  EXPECT_EQ(second.get_float("money"), 510.0f) << "it shows what the first committed";
  EXPECT_EQ(lines_with("in use by another game"), 1);
  second.set_float("money", 9999.0f);
  EXPECT_FALSE(second.commit());
  EXPECT_FALSE(second.commit_durable());
  first.set_int("tutorial_stage", 4);
  EXPECT_TRUE(first.commit());
  EXPECT_FALSE(second.close()) << "its progress is not saved, and it says so";
  EXPECT_TRUE(first.close());
  eng::PrefStore again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(again.get_float("money"), 510.0f);
  EXPECT_EQ(again.get_int("tutorial_stage"), 4);
}

// Before: "database is locked" for one of them and a session in memory.
TEST_F(StoreFaults, TwoFirstStartsAtOnceLeaveOneWriterAndOneReader) {
  const std::string path = tmp.file();
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      char c;
      ::close(go[1]);
      if (read(go[0], &c, 1) != 1) _exit(3);
      eng::PrefStore s;
      bool mine = s.open(path);
      bool reader = s.read_only();
      s.set_int("writer_" + std::to_string(k), 1);
      usleep(500000);  // both are running at once
      bool saved = s.close();
      _exit(mine && saved ? 0 : reader && !saved ? 10 : 4);
    }
  }
  ::close(go[0]);
  ASSERT_EQ(write(go[1], "gg", 2), 2);  // both start at once
  ::close(go[1]);
  int codes[2];
  for (int k = 0; k < 2; ++k) {
    int status = 0;
    waitpid(kids[k], &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    codes[k] = WEXITSTATUS(status);
  }
  std::sort(codes, codes + 2);
  EXPECT_EQ(codes[0], 0) << "one wrote";
  EXPECT_EQ(codes[1], 10) << "the other read and said its progress is not saved";
  eng::PrefStore s;
  ASSERT_TRUE(s.open(path));
  EXPECT_EQ(s.keys().size(), 1u) << "the writer's key alone";
}

}  // namespace
