/*
 * Exercises a typed key-value store kept in a SQLite file: reads and writes before and after a
 * commit, reopening, and files that are foreign, damaged, unwritable or out of room. The usual
 * path is to write through one store, commit, let its scope end, and then read the same file
 * through a second store or through RawDb, which bypasses the store. Log lines, environment
 * variables and the global store are shared by the whole process. Tests that count log lines
 * therefore clear them first, and the tests that touch the other two reset them at the end.
 */
#include "engine/store/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "support/engine/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Reads a file the way another tool would: its own SQLite connection.
struct RawDb {
  sqlite3* db = nullptr;
  // SQLite creates a missing file once something is written, so the invalid-file cases below can
  // build their databases from a bare path.
  explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db); }
  ~RawDb() { sqlite3_close(db); }
  bool exec(const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Gives the first column of each row as text. A NULL becomes "<null>" and a statement that does
  // not prepare gives the single entry "<error>", so both show up in a failed comparison.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return {"<error>"};
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto* t = sqlite3_column_text(st, 0);
      out.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
    }
    // The statement must be finalized before the destructor runs, because sqlite3_close refuses to
    // close a connection that still has open statements.
    sqlite3_finalize(st);
    return out;
  }
};

void write_bytes(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so the bytes are flushed and the file closed by the end of this
  // statement. An existing file is truncated first.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The store is never opened here: typed values work in memory without a file.
TEST(PrefStore, AbsentAndMismatchedReadsGiveTypedDefaults) {
  eng::PrefStore s;
  s.set_int("i", 7);
  s.set_float("f", 2.5f);
  s.set_string("s", "brick");
  struct Case {
    const char* key;
    bool has;
    int32_t i;
    float f;
    const char* str;
  };
  // Each key is read as all three types. Only the stored type gives the value and the others give
  // that type's default: "i" holds 7, yet reads as 0.0 and as an empty string, with no conversion.
  const Case cases[] = {
      {"absent", false, 0, 0.0f, ""},
      {"i", true, 7, 0.0f, ""},
      {"f", true, 0, 2.5f, ""},
      {"s", true, 0, 0.0f, "brick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.has(c.key), c.has);
    EXPECT_EQ(s.get_int(c.key), c.i);
    EXPECT_EQ(s.get_float(c.key), c.f);
    EXPECT_EQ(s.get_string(c.key), c.str);
  }
  // A write with another type replaces the type too.
  s.set_string("i", "now text");
  EXPECT_EQ(s.get_int("i"), 0);
  EXPECT_EQ(s.get_string("i"), "now text");
  EXPECT_EQ(s.type_of("i"), eng::PrefType::String);
  EXPECT_EQ(s.type_of("absent"), std::nullopt);
}

TEST(PrefStore, WritesAndDeletesAreVisibleBeforeCommit) {
  test::TempFolder tmp;
  eng::PrefStore s;
  ASSERT_TRUE(s.open(tmp.file()));
  s.set_float("money", 3000.0f);
  EXPECT_EQ(s.get_float("money"), 3000.0f);
  s.set_float("money", 2500.5f);
  s.set_int("tutorial_stage", 3);
  EXPECT_EQ(s.get_float("money"), 2500.5f);
  // Three writes have been made, two of them to "money", so the count is 2.
  EXPECT_EQ(s.pending(), 2u);  // a key written twice is one pending write
  s.remove("money");
  EXPECT_FALSE(s.has("money"));
  EXPECT_EQ(s.get_float("money"), 0.0f);
  // A key with a pending delete must vanish from the listing as well as from has().
  EXPECT_EQ(s.keys(), std::vector<std::string>{"tutorial_stage"});
  s.set_string("money", "back");  // written again after the delete, before any commit
  EXPECT_EQ(s.get_string("money"), "back");
  EXPECT_TRUE(s.commit());
  EXPECT_EQ(s.pending(), 0u);
  // The order is part of the check: "money" comes first although it was written last.
  EXPECT_EQ(s.keys(), (std::vector<std::string>{"money", "tutorial_stage"}));
}

TEST(PrefStore, ReopenKeepsCommittedValuesExactly) {
  test::TempFolder tmp;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    eng::PrefStore s;
    ASSERT_TRUE(s.open(tmp.file()));
    s.set_int("max", std::numeric_limits<int32_t>::max());
    s.set_int("min", std::numeric_limits<int32_t>::min());
    s.set_float("tenth", 0.1f);
    // SQLite stores a REAL as a 64-bit double, which holds any finite float exactly, so even the
    // smallest denormal must come back unchanged.
    s.set_float("tiny", std::numeric_limits<float>::denorm_min());
    s.set_float("inf", std::numeric_limits<float>::infinity());
    s.set_float("nan", nan);  // SQLite turns a NaN REAL into NULL; it must not block the commit
    s.set_string("empty", "");
    s.set_string("ru", "Территория 2 'quoted' \"x\"");
    // The explicit length of 3 keeps the zero byte inside the value. Built from the literal alone,
    // the view would end after "a".
    s.set_string("nul", std::string_view("a\0b", 3));
    s.set_int("gone", 1);
    // Committing before the remove puts "gone" in the file, so the second commit has to delete a
    // stored row and not merely drop a pending write.
    ASSERT_TRUE(s.commit());
    s.remove("gone");
    ASSERT_TRUE(s.commit());
  }
  eng::PrefStore s;
  ASSERT_TRUE(s.open(tmp.file()));
  EXPECT_EQ(s.get_int("max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.get_int("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s.get_float("tenth"), 0.1f);
  EXPECT_EQ(s.get_float("tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(s.get_float("inf"), std::numeric_limits<float>::infinity());
  // NaN never compares equal to itself, so an equality check would fail even on a correct value.
  EXPECT_TRUE(std::isnan(s.get_float("nan")));
  // An absent key also reads as an empty string. Only has() and type_of() show that the empty
  // value was really stored.
  EXPECT_TRUE(s.has("empty"));
  EXPECT_EQ(s.type_of("empty"), eng::PrefType::String);
  EXPECT_EQ(s.get_string("ru"), "Территория 2 'quoted' \"x\"");
  EXPECT_EQ(s.get_string("nul"), std::string("a\0b", 3));
  EXPECT_FALSE(s.has("gone"));
}

TEST(PrefStore, FileHasTheFixedSchemaAndTypeNames) {
  test::TempFolder tmp;
  {
    eng::PrefStore s;
    ASSERT_TRUE(s.open(tmp.file()));
    s.set_int("active_car_id", 2);
    s.set_float("ruby", 10.0f);
    s.set_string("active_car_name", "breed");
    ASSERT_TRUE(s.commit_durable());
  }
  RawDb raw(tmp.file());
  // SQLite keeps the text of the CREATE statement, so this comparison pins spacing and letter case
  // as well as the columns. Changing the store's SQL, even cosmetically, breaks it.
  EXPECT_EQ(raw.column("SELECT sql FROM sqlite_master WHERE name='prefs'"),
            std::vector<std::string>{
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
                "CHECK (type IN ('int','float','string')), value NOT NULL)"});
  // The value column has no declared type, so SQLite leaves each value in the class it was bound
  // with. That is why 10.0f must appear as real and 10.0, not as the integer 10.
  EXPECT_EQ(
      raw.column("SELECT key || '|' || type || '|' || typeof(value) || '|' || value FROM prefs "
                 "ORDER BY key"),
      (std::vector<std::string>{"active_car_id|int|integer|2", "active_car_name|string|text|breed",
                                "ruby|float|real|10.0"}));
}

TEST(PrefStore, StoreWrittenByAnotherToolLoads) {
  test::TempFolder tmp;
  {
    RawDb raw(tmp.file());
    // Same columns and constraints as the store's own table but in different case and spacing, so
    // open() must not insist on identical schema text.
    ASSERT_TRUE(raw.exec(
        "create table prefs(key text primary key not null, type text not null "
        "check (type in ('int','float','string')), value not null);"
        "insert into prefs values('h2','int',5),('money','float',12.5),('lang','string','eng');"));
  }
  eng::PrefStore s;
  ASSERT_TRUE(s.open(tmp.file()));
  EXPECT_EQ(s.get_int("h2"), 5);
  EXPECT_EQ(s.get_float("money"), 12.5f);
  EXPECT_EQ(s.get_string("lang"), "eng");
  EXPECT_TRUE(tmp.names_with(".corrupt-").empty());
}

// The process dies with no chance to clean up (SIGKILL) after many frame commits and
// with one frame's writes still pending: every committed value is there, the pending
// ones are not, and the file is sound.
TEST(PrefStore, KilledProcessKeepsEveryCommittedWrite) {
  test::TempFolder tmp;
  const std::string path = tmp.file("sub/dir/prefs.sqlite3");  // folders are created
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves only through _exit or a signal. Returning would carry on running the test
    // program in a second process.
    eng::PrefStore s;
    if (!s.open(path)) _exit(3);
    for (int frame = 0; frame < 300; ++frame) {
      s.set_int("frame", frame);
      s.set_float("money", static_cast<float>(frame) * 1.5f);
      s.set_string("house_" + std::to_string(frame % 40) + "_need_res_id_0",
                   "brick" + std::to_string(frame));
      if (!s.commit()) _exit(4);
    }
    s.set_int("frame", 9999);  // the frame that is lost
    s.set_int("uncommitted", 1);
    // SIGKILL cannot be caught and no destructor runs, so the commit that closing a store normally
    // makes does not happen for the two writes above.
    raise(SIGKILL);
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // If the child stopped early, its exit code names the step: 3 for open, 4 for a commit, 5 for
  // surviving the kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
  {
    // The integrity check runs on a plain connection before the store opens the file, so nothing
    // done by open() can hide damage. The scope closes that connection first.
    RawDb raw(path);
    EXPECT_EQ(raw.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  }
  eng::PrefStore s;
  ASSERT_TRUE(s.open(path));
  EXPECT_EQ(s.get_int("frame"), 299);
  EXPECT_EQ(s.get_float("money"), 299 * 1.5f);
  // The last 40 frames hit each of the 40 house keys once, so these are the final values. Frame
  // 260 gives house_20 with brick260, and frame 299 gives house_19 with brick299.
  for (int frame = 260; frame < 300; ++frame)
    EXPECT_EQ(s.get_string("house_" + std::to_string(frame % 40) + "_need_res_id_0"),
              "brick" + std::to_string(frame));
  EXPECT_FALSE(s.has("uncommitted"));
  EXPECT_TRUE(tmp.names_with(".corrupt-").empty());
}

// A file that is not a store is moved aside, bytes intact, and a fresh store works.
TEST(PrefStore, InvalidFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"garbage",
       [](const std::string& p) {
         std::string bytes(5000, 'x');  // appended: GCC 12 warns falsely on string + literal
         write_bytes(p, bytes += "not a database");
       }},
      {"wrong schema",
       [](const std::string& p) {
         // The temporary RawDb is destroyed at the end of the statement, so the file is closed
         // before its bytes are read. This prefs table lacks the type column.
         RawDb(p).exec(
             "create table prefs(key text primary key, value); insert into prefs values('a',1);");
       }},
      {"foreign tables",
       [](const std::string& p) {
         // A sound SQLite file that belongs to something else: open() must set it aside too, not
         // add its own table to it.
         RawDb(p).exec("create table scores(n int); insert into scores values(1);");
       }},
      {"damaged pages",
       [](const std::string& p) {
         {
           RawDb raw(p);
           raw.exec(
               "create table prefs(key text primary key not null, type text not null check (type "
               "in "
               "('int','float','string')), value not null);"
               "with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
               "insert into prefs select 'key_'||i, 'string', hex(randomblob(40)) from n;");
         }
         std::string bytes = read_bytes(p);
         // Overwriting begins at byte 12288 and covers up to 6000 bytes. The first page, with the
         // file header and the schema, stays intact, so the damage cannot be noticed from those
         // alone.
         for (size_t at = 4096 * 3; at < bytes.size() && at < 4096 * 3 + 6000; ++at)
           bytes[at] = '\x5a';
         write_bytes(p, bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder tmp;
    const std::string path = tmp.file();
    c.make(path);
    const std::string original = read_bytes(path);
    eng::clear_log_lines();
    {
      eng::PrefStore s;
      // Opening still succeeds, since the store ends up with a working file at the same path. It
      // must start empty, with nothing salvaged from the old one.
      EXPECT_TRUE(s.open(path));
      EXPECT_TRUE(s.keys().empty());
      s.set_int("fresh", 1);
      EXPECT_TRUE(s.commit());
    }
    auto aside = tmp.names_with("prefs.sqlite3.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), original);
    EXPECT_EQ(eng::log_lines().size(), 1u);
    EXPECT_TRUE(eng::log_contains("moved it aside to " + aside[0]));
    // The earlier store is gone by now, so this proves that the fresh data went to the original
    // path.
    eng::PrefStore again;
    EXPECT_TRUE(again.open(path));
    EXPECT_EQ(again.get_int("fresh"), 1);
  }
}

// A zero-length file is a valid empty database to SQLite. It must be used in place, with nothing
// moved aside and nothing logged.
TEST(PrefStore, EmptyFileIsAFreshStoreNotAFault) {
  test::TempFolder tmp;
  write_bytes(tmp.file(), "");
  eng::clear_log_lines();
  eng::PrefStore s;
  EXPECT_TRUE(s.open(tmp.file()));
  s.set_int("a", 1);
  EXPECT_TRUE(s.commit());
  EXPECT_TRUE(tmp.names_with(".corrupt-").empty());
  EXPECT_TRUE(eng::log_lines().empty());
}

// Nothing can be written at the path: the game goes on in memory and says so once, and
// tries the path again now and then; once it can be written, it holds the session.
// A path that cannot hold a store is left alone (never moved aside).
TEST(PrefStore, UnwritableLocationGoesOnInMemory) {
  test::TempFolder tmp;
  fs::create_directory(tmp.file());  // a folder where the file should be
  // The first path lies under /proc, where folders cannot be created even by root. The second is
  // blocked by the folder made above.
  const std::string paths[] = {"/proc/haulville_no_such/prefs.sqlite3", tmp.file()};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    eng::clear_log_lines();
    eng::PrefStore s;
    EXPECT_FALSE(s.open(path));
    EXPECT_FALSE(s.persistent());
    s.set_float("money", 5.0f);
    s.remove("money");
    s.set_int("a", 2);
    EXPECT_FALSE(s.commit());
    EXPECT_FALSE(s.commit_durable());
    EXPECT_EQ(s.get_int("a"), 2);
    EXPECT_FALSE(s.has("money"));
    // The two are the delete of "money" and the write of "a". A delete stays pending as well,
    // because the file might hold an older value.
    EXPECT_EQ(s.pending(), 2u) << "kept for the file";
    EXPECT_EQ(eng::log_lines().size(), 1u);
    EXPECT_TRUE(eng::log_contains("kept in memory"));
    EXPECT_TRUE(fs::is_directory(tmp.file()));
    // Only the second path can be made writable, so the recovery half runs for it alone.
    if (path != tmp.file()) continue;
    // The folder goes: a later frame's commit makes the file and writes the session.
    fs::remove(path);
    bool saved = false;
    // A failed store does not retry on each commit, so up to 200 calls are allowed and the loop
    // stops at the first that succeeds.
    for (int frame = 0; frame < 200 && !saved; ++frame) saved = s.commit();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_TRUE(eng::log_contains("saving works again"));
    EXPECT_TRUE(s.close());
    eng::PrefStore again;
    ASSERT_TRUE(again.open(path));
    EXPECT_EQ(again.keys(), std::vector<std::string>{"a"});
    EXPECT_EQ(again.get_int("a"), 2);
  }
  EXPECT_TRUE(tmp.names_with(".corrupt-").empty());
}

TEST(PrefStore, ReadOnlyFolderLoadsTheSaveAndGoesOnInMemory) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  test::TempFolder tmp;
  {
    eng::PrefStore s;
    ASSERT_TRUE(s.open(tmp.file()));
    s.set_float("money", 42.0f);
    ASSERT_TRUE(s.commit_durable());
  }
  fs::permissions(tmp.file(), fs::perms::owner_read);
  // Without write permission on the folder SQLite cannot create its side files there. The execute
  // bit stays so that the file can still be reached.
  fs::permissions(tmp.path(), fs::perms::owner_read | fs::perms::owner_exec);
  eng::clear_log_lines();
  eng::PrefStore s;
  // False here means that saving is impossible, not that loading failed: the saved 42 must still
  // be readable.
  EXPECT_FALSE(s.open(tmp.file()));
  EXPECT_EQ(s.get_float("money"), 42.0f);
  s.set_float("money", 1.0f);
  EXPECT_EQ(s.get_float("money"), 1.0f);
  EXPECT_FALSE(s.commit());
  EXPECT_EQ(eng::log_lines().size(), 1u);
}

// A full disk: the commit fails, values stay readable and pending, one line is logged,
// and the writes reach the file once there is room again.
TEST(PrefStore, FullDiskKeepsWritesAndRetries) {
  test::TempFolder tmp;
  eng::clear_log_lines();
  {
    eng::PrefStore s;
    ASSERT_TRUE(s.open(tmp.file()));
    s.set_int("before", 1);
    ASSERT_TRUE(s.commit());
    // The 50 values of 2000 bytes come to about 100 kB, which cannot fit under this limit. Passing
    // 0 further down lifts it.
    s.set_page_limit_for_tests(1);
    for (int n = 0; n < 50; ++n)
      s.set_string("big_" + std::to_string(n), std::string(2000, 'a' + n % 26));
    EXPECT_FALSE(s.commit());
    EXPECT_FALSE(s.commit());  // retried later, not every frame
    EXPECT_EQ(s.pending(), 50u);
    // Letters follow n % 26: n = 3 gives 'd', and n = 49 gives 23, which is 'x' in the last check.
    EXPECT_EQ(s.get_string("big_3"), std::string(2000, 'd'));
    EXPECT_EQ(eng::log_lines().size(), 1u);
    EXPECT_TRUE(eng::log_contains("saving failed"));
    s.set_page_limit_for_tests(0);
    // The durable commit has to succeed on its first call, with no loop of attempts like the one
    // plain commits need after a failure.
    EXPECT_TRUE(s.commit_durable());
    EXPECT_EQ(s.pending(), 0u);
  }
  eng::PrefStore s;
  ASSERT_TRUE(s.open(tmp.file()));
  EXPECT_EQ(s.get_int("before"), 1);
  EXPECT_EQ(s.get_string("big_49"), std::string(2000, 'x'));
}

TEST(PrefStore, CloseCommitsPendingWrites) {
  test::TempFolder tmp;
  {
    eng::PrefStore s;
    ASSERT_TRUE(s.open(tmp.file()));
    s.set_int("tutorial_stage", 999);
  }  // destroyed with the write still pending
  eng::PrefStore s;
  ASSERT_TRUE(s.open(tmp.file()));
  EXPECT_EQ(s.get_int("tutorial_stage"), 999);
}

TEST(PrefStore, DefaultPathPrefersCommandLineThenEnvironment) {
  test::TempFolder tmp;
  setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
  unsetenv("HAULVILLE_PREFS");
  EXPECT_EQ(eng::default_prefs_path(std::nullopt), tmp.file("Haulville/Haulville/prefs.sqlite3"));
  setenv("HAULVILLE_PREFS", "/tmp/from_env.sqlite3", 1);
  EXPECT_EQ(eng::default_prefs_path(std::nullopt), "/tmp/from_env.sqlite3");
  EXPECT_EQ(eng::default_prefs_path(std::string("/tmp/from_cli.sqlite3")), "/tmp/from_cli.sqlite3");
  // An empty command-line value counts as not given, so the environment variable wins.
  EXPECT_EQ(eng::default_prefs_path(std::string("")), "/tmp/from_env.sqlite3");
  unsetenv("HAULVILLE_PREFS");
  unsetenv("XDG_DATA_HOME");
}

TEST(PrefStore, GlobalStoreOpensOnAFile) {
  test::TempFolder tmp;
  ASSERT_TRUE(eng::prefs().open(tmp.file()));
  eng::prefs().set_string("lang", "rus");
  EXPECT_TRUE(eng::prefs().commit());
  // Switching to memory drops the loaded values, so the later read of "lang" can only come from
  // the file.
  eng::prefs().open_memory();
  EXPECT_FALSE(eng::prefs().has("lang"));
  ASSERT_TRUE(eng::prefs().open(tmp.file()));
  EXPECT_EQ(eng::prefs().get_string("lang"), "rus");
  // The global store outlives this test, so it is taken off the temporary file before that folder
  // goes out of scope.
  eng::prefs().open_memory();
}
