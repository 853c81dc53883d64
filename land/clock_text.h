#pragma once
// Clock texts of the land screens: every field below 10 gets a leading "0".
#include <cstdint>
#include <string>

namespace hv {

// "7" -> "07", "12" -> "12". A field left below zero by a load's catch-up (it is mended
// by the next tick) shows as "00" rather than "0-20".
std::string two_digits(int32_t v);
// Hours, minutes and seconds joined with ":" ("01:05:30").
std::string clock_text(int32_t h, int32_t m, int32_t s);

}  // namespace hv
