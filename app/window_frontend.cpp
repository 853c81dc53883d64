#include "app/window_frontend.h"

#include <cstdlib>

namespace hv {

std::unique_ptr<Frontend> make_window_frontend(GameApp&, std::string& why) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland))
    why = "no display found; run with --headless to play without a window";
  else
    why = "the window client is not built yet; run with --headless";
  return nullptr;
}

}  // namespace hv
