#pragma once
// The game's plain diagnostic lines: no levels, no time stamps.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Writes one diagnostic line: to stderr when verbose, always to the capture buffer.
void log(std::string_view line);
// A problem the user must see (bad data, a store moved aside): always on stderr.
void log_problem(std::string_view line);

void set_log_verbose(bool on);
bool log_verbose();
// Lines written since the last clear (tests read them). Bounded: oldest lines drop.
const std::vector<std::string>& log_lines();
void clear_log_lines();
bool log_contains(std::string_view fragment);

}  // namespace eng
