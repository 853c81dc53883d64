/*
 * Keeps moments as text under preference keys and turns them back into elapsed time. One static
 * record holds what LastSession said when remember_last_session ran, and both functions that need
 * the last exit go through last_left, which prefers that record to the stored key. So
 * remember_last_session has to run before this run first writes LastSession.
 */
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

namespace {
struct Remembered {
  bool taken = false;
  std::optional<std::string> stamp;  // absent: no key, or not a string
};
Remembered& remembered() {
  static Remembered r;
  return r;
}

// When the game was last left: the remembered stamp, or the stored key before any was.
std::optional<eng::DateTime> last_left() {
  const Remembered& r = remembered();
  if (!r.taken) {
    eng::PrefStore& p = eng::prefs();
    if (!p.has("LastSession", eng::PrefType::String)) return std::nullopt;
    return eng::parse_stamp(p.get_string("LastSession"));
  }
  if (!r.stamp) return std::nullopt;
  return eng::parse_stamp(*r.stamp);
}
}  // namespace

void remember_last_session() {
  eng::PrefStore& p = eng::prefs();
  Remembered& r = remembered();
  // Set even when the key is absent: last_left then answers nothing instead of reading a stamp
  // this run wrote later.
  r.taken = true;
  r.stamp.reset();
  if (p.has("LastSession", eng::PrefType::String)) r.stamp = p.get_string("LastSession");
}

std::optional<eng::TimeSpan> time_since_last_session() {
  std::optional<eng::DateTime> t = last_left();
  if (!t) return std::nullopt;
  return eng::elapsed_since(*t);
}

std::optional<double> seconds_since_stamp_until_left(std::string_view key) {
  eng::PrefStore& p = eng::prefs();
  if (!p.has(key, eng::PrefType::String)) return std::nullopt;
  std::optional<eng::DateTime> from = eng::parse_stamp(p.get_string(key));
  if (!from) return std::nullopt;
  eng::DateTime until = eng::clock_now();
  if (auto left = last_left()) {
    const int64_t f = eng::local_to_epoch(*from), l = eng::local_to_epoch(*left),
                  n = eng::local_to_epoch(until);
    // Stamp 10:00, left 10:20, now 12:00 gives 1200 seconds. Had the game been left at 09:50,
    // before the stamp, the count would run to now and give 7200.
    if (f <= l && l <= n) until = *left;
  }
  return eng::time_between(*from, until).total_seconds;
}

}  // namespace hv
