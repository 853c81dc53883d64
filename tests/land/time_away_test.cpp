// A session that ends without a pause or a quit (killed, crashed) leaves a stamp at most
// ten seconds behind its play: the next start counts only the time really away. Before,
// "LastSession" was written at pause and quit only, so killing the game paid the time
// played as offline income.
#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "engine/platform/clock.h"
#include "land_scene.h"

namespace land_test {
namespace {

// "LastSession" as the file holds it now, read as the next start would read it.
std::optional<eng::DateTime> stamp_in_file(const std::string& path) {
  sqlite3* db = nullptr;
  std::optional<eng::DateTime> t;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'LastSession'", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      t = eng::parse_stamp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return t;
}

using TimeAway = LandTest;

TEST_F(TimeAway, TheStampInTheFileFollowsPlaySoAKilledSessionEarnsNothingForIt) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_complite", 1);
    p.set_float("house_0_revenue_per_sec", 2);
    p.set_string("LastSession",
                 eng::format_stamp(eng::epoch_to_local(eng::clock_now_epoch() - 3 * 3600)));
  });
  start();
  double behind = 0;
  for (int s = 0; s < 45; ++s) {
    eng::clock_advance(1);
    frames(60);
    std::optional<eng::DateTime> t = stamp_in_file(store_path());
    ASSERT_TRUE(t) << "second " << s;
    behind = std::max(behind, eng::elapsed_since(*t).total_seconds);
  }
  EXPECT_LE(behind, 11.0) << "a killed session's next start would count this much as away";
}

}  // namespace
}  // namespace land_test
