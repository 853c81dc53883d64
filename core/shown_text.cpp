#include "core/shown_text.h"

#include <cmath>
#include <cstdio>

namespace hv {

std::string format_general(float v) {
  if (std::isnan(v)) return "NaN";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

}  // namespace hv
