#include "engine/platform/random.h"

#include <cmath>
#include <random>

namespace eng {
namespace {

std::mt19937& gen() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}

// Uniform in [0, range) by multiply-and-reject (no modulo bias, the same on every library).
uint32_t below(uint32_t range) {
  uint64_t m = static_cast<uint64_t>(gen()()) * range;
  auto low = static_cast<uint32_t>(m);
  if (low < range) {
    uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = static_cast<uint64_t>(gen()()) * range;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

}  // namespace

void random_seed(uint32_t seed) {
  gen().seed(seed);
}

int random_int(int low, int high) {
  if (high <= low) return low;
  // The span fits in 32 unsigned bits even for the widest range.
  auto range = static_cast<uint32_t>(static_cast<int64_t>(high) - low);
  return static_cast<int>(static_cast<int64_t>(low) + below(range));
}

float random_float01() {
  return static_cast<float>(gen()() >> 8) * (1.0f / 16777216.0f);
}

float random_float(float low, float high) {
  if (!(high > low)) return low;
  float v = low + (high - low) * random_float01();
  return v < high ? v : std::nextafter(high, low);  // rounding may land on high
}

}  // namespace eng
