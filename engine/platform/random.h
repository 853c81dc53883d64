#pragma once
// The game's one random generator (Mersenne Twister); the same seed gives the same
// numbers on every platform, since the range mapping is our own.
#include <cstdint>

namespace eng {

// Restarts the sequence from seed (--seed). Unseeded, the generator starts from the OS.
void random_seed(uint32_t seed);
// Uniform integer in [low, high); low when high <= low.
int random_int(int low, int high);
// Uniform float in [0, 1).
float random_float01();
// Uniform float in [low, high); low when high <= low.
float random_float(float low, float high);

}  // namespace eng
