#pragma once
// Time stamps in the store: one text form for every writer and reader ("LastSession",
// "House_Revenue_Save" + id, "territory" + id + "LastSession").
#include <optional>
#include <string_view>

#include "engine/platform/clock.h"

namespace hv {

// Writes the local date and time now, to the second, under key.
void write_time_stamp(std::string_view key);
// Time since the stamp under key. Nothing when the key is absent, not a string, or
// cannot be parsed back; a stamp in the future gives a span of zero.
std::optional<eng::TimeSpan> time_since_stamp(std::string_view key);

// The most time away that earns: three hours, for the offline window and the time on the
// road alike.
inline constexpr int kMostSecondsAway = 3 * 3600;

// Whole seconds from the stamp under key until now, or until the stamp under `left_key`
// (the game left) when that one lies in between: the time after it is the offline
// window's to pay. Nothing when the first stamp is absent or unreadable.
std::optional<double> seconds_since_stamp_until_left(std::string_view key,
                                                     std::string_view left_key);

}  // namespace hv
