#pragma once
// Numbers that come from a save or a data file may be anything a type holds: conversions
// and sums that stay defined for all of them.
#include <cmath>
#include <cstdint>
#include <limits>

namespace eng {

// A floating value as a whole number of type I, cut toward zero; NaN gives 0 and values
// beyond I's range give its end (a float-to-integer conversion out of range is undefined).
template <class I, class F>
I whole_of(F v) {
  if (std::isnan(v)) return 0;
  const long double t = std::trunc(static_cast<long double>(v));
  if (t <= static_cast<long double>(std::numeric_limits<I>::min()))
    return std::numeric_limits<I>::min();
  if (t >= static_cast<long double>(std::numeric_limits<I>::max()))
    return std::numeric_limits<I>::max();
  return static_cast<I>(t);
}

// a + b, held at the ends of int32 instead of wrapping.
inline int32_t add_saturating(int32_t a, int32_t b) {
  const int64_t s = static_cast<int64_t>(a) + b;
  if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(s);
}

}  // namespace eng
