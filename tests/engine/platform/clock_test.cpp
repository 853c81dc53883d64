#include "engine/platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs the test body in a fixed time zone, then restores the old one.
struct ZoneGuard {
  std::string old;
  bool had = false;
  explicit ZoneGuard(const char* tz) {
    if (const char* v = std::getenv("TZ")) old = v, had = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (had)
      setenv("TZ", old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

eng::DateTime stamp(const char* text) {
  auto t = eng::parse_stamp(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(eng::DateTime{});
}

}  // namespace

TEST(Clock, StampTextRoundTrips) {
  const char* texts[] = {"2026-12-23 14:05:09", "2024-02-29 00:00:00", "1999-12-31 23:59:59",
                         "0001-01-01 00:00:00"};
  for (const char* text : texts) {
    auto t = eng::parse_stamp(text);
    ASSERT_TRUE(t.has_value()) << text;
    EXPECT_EQ(eng::format_stamp(*t), text);
  }
  EXPECT_EQ(eng::format_stamp(eng::DateTime{2026, 3, 7, 8, 9, 1}), "2026-03-07 08:09:01");
  eng::DateTime now = eng::clock_now();
  EXPECT_EQ(eng::parse_stamp(eng::format_stamp(now)), now);
}

TEST(Clock, StampThatDoesNotParseExactlyIsAbsent) {
  const char* texts[] = {
      "",                      // empty
      "2026-12-23 14:05",      // no seconds
      "2026-12-23 14:05:09 ",  // trailing blank
      " 2026-12-23 14:05:09",  // leading blank
      "2026-12-23T14:05:09",   // other separator
      "2026/12/23 14:05:09",   // other date form
      "23.12.2026 14:05:09",   // a regional form
      "2026-13-01 00:00:00",   // month 13
      "2026-00-10 00:00:00",   // month 0
      "2026-02-29 00:00:00",   // not a leap year
      "2026-04-31 00:00:00",   // April has 30 days
      "2026-01-00 00:00:00",   // day 0
      "2026-01-01 24:00:00",   // hour 24
      "2026-01-01 00:60:00",   // minute 60
      "2026-01-01 00:00:60",   // second 60
      "2026-01-01 +1:00:00",   // sign
      "0000-01-01 00:00:00",   // year 0
      "２026-01-01 00:00:00",  // a non-ASCII digit
  };
  for (const char* text : texts)
    EXPECT_FALSE(eng::parse_stamp(text).has_value()) << '"' << text << '"';
}

TEST(Clock, ElapsedDropsWholeDaysFromItsComponents) {
  ZoneGuard utc("UTC0");
  struct Case {
    const char* from;
    const char* to;
    double total;
    int days, h, m, s;
  };
  const Case cases[] = {
      {"2026-01-01 10:00:00", "2026-01-01 10:00:00", 0, 0, 0, 0, 0},
      {"2026-01-01 10:00:00", "2026-01-01 11:02:05", 3725, 0, 1, 2, 5},
      {"2026-01-01 10:00:00", "2026-01-02 12:03:04", 93784, 1, 2, 3,
       4},  // a day and two hours: hours 2
      {"2026-02-28 23:59:59", "2026-03-03 00:00:00", 172801, 2, 0, 0, 1},  // across the month end
      {"2024-02-28 12:00:00", "2024-03-01 12:00:00", 172800, 2, 0, 0, 0},  // a leap day
      {"2026-01-01 11:00:00", "2026-01-01 10:00:00", 0, 0, 0, 0, 0},       // clock moved back: zero
      {"2027-01-01 00:00:00", "2026-01-01 00:00:00", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    eng::TimeSpan t = eng::time_between(stamp(c.from), stamp(c.to));
    EXPECT_EQ(t.total_seconds, c.total);
    EXPECT_EQ(t.days, c.days);
    EXPECT_EQ(t.hours, c.h);
    EXPECT_EQ(t.minutes, c.m);
    EXPECT_EQ(t.seconds, c.s);
  }
}

TEST(Clock, ElapsedCountsRealTimeAcrossDaylightSavingChanges) {
  ZoneGuard berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  // Spring forward: 02:00 does not exist, 01:30 to 03:30 is one hour.
  EXPECT_EQ(
      eng::time_between(stamp("2026-03-29 01:30:00"), stamp("2026-03-29 03:30:00")).total_seconds,
      3600);
  // A winter stamp read back in summer: 24 days and 23 hours passed, not 25 days.
  eng::TimeSpan t = eng::time_between(stamp("2026-03-10 12:00:00"), stamp("2026-04-04 12:00:00"));
  EXPECT_EQ(t.total_seconds, 25 * 86400 - 3600);
  EXPECT_EQ(t.hours, 23);
  // Local text and epoch agree through the C library both ways.
  eng::DateTime summer{2026, 7, 1, 12, 0, 0};
  EXPECT_EQ(eng::epoch_to_local(eng::local_to_epoch(summer)), summer);
}

TEST(Clock, OffsetMovesNowAndElapsed) {
  eng::clock_set_offset(0);
  eng::DateTime start = eng::clock_now();
  eng::clock_advance(3725);
  EXPECT_DOUBLE_EQ(eng::clock_offset(), 3725);
  eng::TimeSpan t = eng::elapsed_since(start);
  EXPECT_GE(t.total_seconds, 3725);  // a real second may tick meanwhile
  EXPECT_LE(t.total_seconds, 3727);
  EXPECT_EQ(t.hours, 1);
  EXPECT_EQ(t.minutes, 2);
  eng::clock_advance(-7200);  // now before the stamp: the clock moved back
  EXPECT_EQ(eng::elapsed_since(start).total_seconds, 0);
  EXPECT_EQ(eng::elapsed_since(start).hours, 0);
  eng::clock_set_offset(0);
  int64_t base = eng::clock_now_epoch();
  eng::clock_set_offset(-86400.5);
  EXPECT_NEAR(static_cast<double>(base - eng::clock_now_epoch()), 86400, 2);
  eng::clock_set_offset(0);
}
