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

}  // namespace hv
