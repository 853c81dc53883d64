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

}  // namespace hv
