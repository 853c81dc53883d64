#pragma once
// The local clock: date and time to the second, its text form, and elapsed spans.
// A driver-controlled offset moves the clock for tests (clock_advance).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// A local calendar date and time of day: mon 1-12, d 1-31, h 0-23, min and s 0-59.
struct DateTime {
  int y = 1970, mon = 1, d = 1, h = 0, min = 0, s = 0;
  bool operator==(const DateTime&) const = default;
};

// A span of time: total_seconds, and its components with hours 0-23 (whole days apart).
struct TimeSpan {
  double total_seconds = 0.0;
  int days = 0, hours = 0, minutes = 0, seconds = 0;
};

// Local date and time now, including the offset.
DateTime clock_now();
// Seconds since the epoch now, including the offset, to the whole second.
int64_t clock_now_epoch();
// Moves the clock by seconds (negative allowed); adds to the offset.
void clock_advance(double seconds);
void clock_set_offset(double seconds);
double clock_offset();
// Holds the clock where it is (tests that count seconds away): only clock_advance moves
// it then. clock_hold(false) lets real time run again.
void clock_hold(bool on);

// "YYYY-MM-DD HH:MM:SS", every field zero-padded.
std::string format_stamp(const DateTime& t);
// The exact form above with fields in range (a real calendar date); otherwise nothing.
std::optional<DateTime> parse_stamp(std::string_view text);

// Seconds since the epoch of a local date and time (daylight saving resolved by the C library).
int64_t local_to_epoch(const DateTime& t);
// The local date and time of seconds since the epoch.
DateTime epoch_to_local(int64_t seconds);

// Time from earlier to later; a negative span (clock moved back) is all zero.
TimeSpan time_between(const DateTime& earlier, const DateTime& later);
// Time from earlier to clock_now(); negative counts as zero.
TimeSpan elapsed_since(const DateTime& earlier);

}  // namespace eng
