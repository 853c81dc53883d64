/*
 * Records diagnostic lines in one shared in-memory buffer and echoes some of them to stderr. The
 * buffer and its mutex are function-local statics built on first use, so logging works even from
 * the initialisers of other statics.
 */
#include "engine/platform/log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {
constexpr size_t kMaxLines = 4096;
bool g_verbose = false;
std::vector<std::string>& buffer() {
  static std::vector<std::string> lines;
  return lines;
}
std::mutex& guard() {  // workers (the interface art, the sounds) may log too
  static std::mutex m;
  return m;
}
void keep(std::string_view line) {
  std::lock_guard lock(guard());
  auto& b = buffer();
  // At 4096 lines the oldest 2048 go in one erase, so the cost of shifting the rest is not paid on
  // each call.
  if (b.size() >= kMaxLines) b.erase(b.begin(), b.begin() + kMaxLines / 2);
  b.emplace_back(line);
}
}  // namespace

void log(std::string_view line) {
  keep(line);
  if (g_verbose) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void log_problem(std::string_view line) {
  keep(line);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void set_log_verbose(bool on) {
  g_verbose = on;
}
bool log_verbose() {
  return g_verbose;
}
std::vector<std::string> log_lines() {
  std::lock_guard lock(guard());
  return buffer();
}
void keep_log_alive() {
  // Both statics exist after this. Statics are destroyed in reverse order of construction, so one
  // built later goes first.
  std::lock_guard lock(guard());
  (void)buffer();
}
void clear_log_lines() {
  std::lock_guard lock(guard());
  buffer().clear();
}
bool log_contains(std::string_view fragment) {
  std::lock_guard lock(guard());
  for (const auto& l : buffer())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace eng
