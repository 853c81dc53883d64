/*
 * Keeps three process-wide settings, a language override, a screen size and a safe rectangle, and
 * answers queries from them. The language is worked out afresh on each call, while the rectangle
 * is stored raw and fitted to the current screen size when read, so the two setters may run in
 * either order.
 */
#include "engine/platform/device.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace eng {
namespace {

std::string g_lang_override;
int g_w = 1280, g_h = 720;
DeviceRect g_safe;  // empty: the whole screen

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "ru_RU.UTF-8" -> "ru"; "C", "POSIX" and empty -> "".
std::string code_of(std::string_view locale) {
  // Without a separator the result is npos and substr takes the whole string, so "en" stays "en";
  // "C.UTF-8" is cut to "c" and then dropped.
  size_t end = locale.find_first_of("_.@-");
  std::string code = lower(locale.substr(0, end));
  if (code == "c" || code == "posix") return "";
  return code;
}

}  // namespace

std::string device_language() {
  if (!g_lang_override.empty()) return g_lang_override;
  std::string code;
  if (SDL_Locale* list = SDL_GetPreferredLocales()) {
    if (list[0].language) code = code_of(list[0].language);
    SDL_free(list);
  }
  // LC_ALL outranks LC_MESSAGES, which outranks LANG. A value of "C" gives an empty code, so the
  // search goes on.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!code.empty()) break;
    if (const char* v = std::getenv(var); v && *v) code = code_of(v);
  }
  return code.empty() ? "en" : code;
}

void set_device_language(std::string_view code) {
  std::string c = lower(code);
  if (c == "rus") c = "ru";
  if (c == "eng") c = "en";
  g_lang_override = c;
}

int screen_width() {
  return g_w;
}
int screen_height() {
  return g_h;
}

void set_screen_size(int w, int h) {
  if (w < 1 || h < 1) return;
  g_w = w;
  g_h = h;
}

DeviceRect safe_area() {
  if (g_safe.w <= 0 || g_safe.h <= 0) return DeviceRect{0, 0, g_w, g_h};
  // Clipped on every read, so a later, smaller screen cannot leave it outside.
  int x0 = std::clamp(g_safe.x, 0, g_w), y0 = std::clamp(g_safe.y, 0, g_h);
  int x1 = std::clamp(g_safe.x + g_safe.w, 0, g_w), y1 = std::clamp(g_safe.y + g_safe.h, 0, g_h);
  // A rectangle wholly off screen collapses: x 1300, w 50 on a 1280 screen clamps both edges to
  // 1280.
  if (x1 <= x0 || y1 <= y0) return DeviceRect{0, 0, g_w, g_h};
  return DeviceRect{x0, y0, x1 - x0, y1 - y0};
}

void set_safe_area(DeviceRect r) {
  g_safe = r;
}

}  // namespace eng
