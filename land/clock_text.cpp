/*
 * Pads clock fields to at least two digits, so 125 hours still reads "125:00:00".
 */
#include "land/clock_text.h"

namespace hv {

std::string two_digits(int32_t v) {
  if (v < 0) return "00";
  std::string t = std::to_string(v);
  return v <= 9 ? "0" + t : t;
}

std::string clock_text(int32_t h, int32_t m, int32_t s) {
  return two_digits(h) + ":" + two_digits(m) + ":" + two_digits(s);
}

}  // namespace hv
