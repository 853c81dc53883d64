#pragma once
// Facts about the device: system language, screen size and safe area.
#include <string>
#include <string_view>

namespace eng {

// A rectangle in window pixels, from the top-left corner.
struct DeviceRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const DeviceRect&) const = default;
};

// Two-letter lower-case code of the system language ("ru", "en"); "en" when unknown.
// The override of set_device_language wins.
std::string device_language();
// Overrides the system language (--lang): "rus" or "ru" -> "ru", "eng" or "en" -> "en",
// other codes as given in lower case; "" goes back to the system language.
void set_device_language(std::string_view code);

// Screen (window drawable) size in pixels; 1280x720 until the window says otherwise.
int screen_width();
int screen_height();
// Set by the window; sizes below 1 are ignored.
void set_screen_size(int w, int h);
// The part of the screen free of notches and rounded corners; the whole screen unless set.
DeviceRect safe_area();
// Sets the safe area (clipped to the screen); an empty rect goes back to the whole screen.
void set_safe_area(DeviceRect r);

}  // namespace eng
