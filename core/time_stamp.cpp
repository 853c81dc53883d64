#include "core/time_stamp.h"

#include "engine/store/pref_store.h"

namespace hv {

void write_time_stamp(std::string_view key) {
  eng::prefs().set_string(key, eng::format_stamp(eng::clock_now()));
}

std::optional<eng::TimeSpan> time_since_stamp(std::string_view key) {
  eng::PrefStore& p = eng::prefs();
  if (!p.has(key)) return std::nullopt;
  std::optional<eng::DateTime> t = eng::parse_stamp(p.get_string(key));
  if (!t) return std::nullopt;
  return eng::elapsed_since(*t);
}

std::optional<double> seconds_since_stamp_until_left(std::string_view key,
                                                     std::string_view left_key) {
  eng::PrefStore& p = eng::prefs();
  if (!p.has(key, eng::PrefType::String)) return std::nullopt;
  std::optional<eng::DateTime> from = eng::parse_stamp(p.get_string(key));
  if (!from) return std::nullopt;
  eng::DateTime until = eng::clock_now();
  if (p.has(left_key, eng::PrefType::String))
    if (auto left = eng::parse_stamp(p.get_string(left_key))) {
      const int64_t f = eng::local_to_epoch(*from), l = eng::local_to_epoch(*left),
                    n = eng::local_to_epoch(until);
      if (f <= l && l <= n) until = *left;
    }
  return eng::time_between(*from, until).total_seconds;
}

}  // namespace hv
