/*
 * Supplies the program's current time as whole epoch seconds and converts between epoch, local
 * calendar fields and text stamps. Every reading of now goes through clock_now_epoch, which takes
 * the real or held time and adds a shared offset, so holding and shifting the clock combine.
 * Elapsed times are found by turning local dates into epoch seconds and splitting the difference
 * into days, hours, minutes and seconds.
 */
#include "engine/platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace eng {
namespace {

// Seconds added to real and held time alike, so clock_advance moves even a held clock.
double g_offset = 0.0;
bool g_held = false;
double g_held_at = 0.0;  // real seconds since the epoch when the clock was held

bool is_leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int mon) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mon == 2 && is_leap(y) ? 29 : kDays[mon - 1];
}

// Splits by remainders: 90061 s gives 1 day, 1 hour, 1 minute, 1 second, while total_seconds keeps
// the whole 90061.
TimeSpan span_of(int64_t secs) {
  TimeSpan t;
  if (secs <= 0) return t;  // the clock moved back: nothing has passed
  t.total_seconds = static_cast<double>(secs);
  t.days = static_cast<int>(secs / 86400);
  int64_t rest = secs % 86400;
  t.hours = static_cast<int>(rest / 3600);
  t.minutes = static_cast<int>(rest % 3600 / 60);
  t.seconds = static_cast<int>(rest % 60);
  return t;
}

}  // namespace

static double real_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

int64_t clock_now_epoch() {
  double now = g_held ? g_held_at : real_now();
  // floor keeps rounding downwards before the epoch too: -0.5 becomes -1, where a bare cast would
  // give 0.
  return static_cast<int64_t>(std::floor(now + g_offset));
}

void clock_hold(bool on) {
  // Holding again while held keeps the first moment; releasing jumps to real time plus the offset.
  if (on && !g_held) g_held_at = real_now();
  g_held = on;
}

DateTime clock_now() {
  return epoch_to_local(clock_now_epoch());
}

void clock_advance(double seconds) {
  g_offset += seconds;
}
void clock_set_offset(double seconds) {
  g_offset = seconds;
}
double clock_offset() {
  return g_offset;
}

std::string format_stamp(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.y, t.mon, t.d, t.h, t.min, t.s);
  return buf;
}

std::optional<DateTime> parse_stamp(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t n = 0; n < kShape.size(); ++n) {
    bool digit = text[n] >= '0' && text[n] <= '9';
    if (kShape[n] == 'd' ? !digit : text[n] != kShape[n]) return std::nullopt;
  }
  auto num = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t n = at; n < at + len; ++n) v = v * 10 + (text[n] - '0');
    return v;
  };
  DateTime t{num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2)};
  // The month is checked before days_in_month uses it as an array index. 2023-02-29 is refused,
  // 2024-02-29 passes.
  if (t.y < 1 || t.mon < 1 || t.mon > 12 || t.d < 1 || t.d > days_in_month(t.y, t.mon) ||
      t.h > 23 || t.min > 59 || t.s > 59)
    return std::nullopt;
  return t;
}

int64_t local_to_epoch(const DateTime& t) {
  std::tm tm{};
  tm.tm_year = t.y - 1900;
  tm.tm_mon = t.mon - 1;
  tm.tm_mday = t.d;
  tm.tm_hour = t.h;
  tm.tm_min = t.min;
  tm.tm_sec = t.s;
  tm.tm_isdst = -1;  // let the C library decide whether daylight saving applies then
  return static_cast<int64_t>(std::mktime(&tm));
}

DateTime epoch_to_local(int64_t seconds) {
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

TimeSpan time_between(const DateTime& earlier, const DateTime& later) {
  // Subtracting epochs counts real time, so a local day in which clocks go forward an hour gives
  // 23 hours.
  return span_of(local_to_epoch(later) - local_to_epoch(earlier));
}

// Now is taken as epoch seconds directly, so the hour repeated when clocks go back
// does not make the present ambiguous.
TimeSpan elapsed_since(const DateTime& earlier) {
  return span_of(clock_now_epoch() - local_to_epoch(earlier));
}

}  // namespace eng
