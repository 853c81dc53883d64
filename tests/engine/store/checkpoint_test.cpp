// A checkpoint behind a loading screen puts every committed write into the file itself.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/store/pref_store.h"

TEST(PrefStoreCheckpoint, CopiesTheLogIntoTheFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("hv_ckpt_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  eng::PrefStore s;
  ASSERT_TRUE(s.open((dir / "p.sqlite3").string()));
  for (int i = 0; i < 50; ++i) {
    s.set_int("k" + std::to_string(i), i);
    ASSERT_TRUE(s.commit());
  }
  s.set_string("last", "pending until the checkpoint");
  ASSERT_TRUE(s.checkpoint());
  // The main file alone, without its log, must hold everything.
  fs::copy_file(dir / "p.sqlite3", dir / "copy.sqlite3");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "copy.sqlite3").string().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 51);
  sqlite3_finalize(st);
  sqlite3_close(db);
  s.close();
  fs::remove_all(dir);
}
