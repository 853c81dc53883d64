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
// Lines written since the last clear (tests read them), as they stand now: workers may be
// adding more. Bounded: oldest lines drop.
std::vector<std::string> log_lines();
void clear_log_lines();
bool log_contains(std::string_view fragment);
// Makes the log now, so that a static made after this call can still log while it goes.
void keep_log_alive();

}  // namespace eng
