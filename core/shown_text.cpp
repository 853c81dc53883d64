/*
 * Turns floats into short display text, settling NaN and infinity before any integer conversion.
 */
#include "core/shown_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace hv {

std::string format_general(float v) {
  if (std::isnan(v)) return "NaN";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

std::string format_whole(float v) {
  if (std::isnan(v)) return "0";
  double d = std::isinf(v)
                 ? std::copysign(static_cast<double>(std::numeric_limits<float>::max()), v)
                 : static_cast<double>(v);
  d = std::trunc(d);
  // Below 1e15 the cast fits a long long: 1234.9 gives "1234", and -0.5 gives "0" without a sign.
  if (std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", d);  // "3.4e+38"
  std::string s = buf, out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Drops the exponent's plus sign, so 1e15 printed as "1e+15" becomes "1e15".
    if (s[i] == '+') continue;
    if (s[i] == '0' && i > 0 && (s[i - 1] == 'e' || s[i - 1] == '+' || s[i - 1] == '-') &&
        s.find('e') < i)
      continue;  // "e+038" -> "e38"
    out += s[i];
  }
  return out;
}

}  // namespace hv
