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

// "LastSession" as this run found it when the persistent object woke: the run's own
// stamps (written every few seconds of play) replace the key, not the time away.
void remember_last_session();
// The time since that stamp, as time_since_stamp gives it; the stored key when nothing
// was remembered.
std::optional<eng::TimeSpan> time_since_last_session();

// Whole seconds from the stamp under key until now, or until the game was last left
// ("LastSession" as this run found it) when that lies in between: the time after it is
// the offline window's to pay. Nothing when the stamp under key is absent or unreadable.
std::optional<double> seconds_since_stamp_until_left(std::string_view key);

}  // namespace hv
