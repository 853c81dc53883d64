#pragma once
// The game's SDL2 window and its GL context (3.3 core, or ES 3.0 as a fallback).
#include <glm/vec2.hpp>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace eng {

enum class GlFlavour { desktop_33, es_30 };

struct WindowSettings {
  std::string title = "Haulville";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;
  bool hidden = false;    // tests: render without showing the window
  bool vsync = true;      // used when the driver offers it
  int msaa_samples = 0;   // 0 = off
  bool force_es = false;  // skip the desktop context (also: HAULVILLE_GL=es)
};

class Window {
 public:
  // True when a real display is there. SDL's offscreen/dummy drivers count only when
  // SDL_VIDEODRIVER names them; otherwise `why` says that no display was found.
  static bool has_display(std::string* why = nullptr);

  // Opens the window and its context; nullptr with the reason in `why` on failure.
  static std::unique_ptr<Window> create(const WindowSettings& settings, std::string* why);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Presents the back buffer.
  void swap();
  // Window size in screen coordinates, as mouse events report them.
  glm::ivec2 size() const;
  // Back-buffer size in pixels (what the renderer draws into).
  glm::ivec2 drawable_size() const;
  // Toggles desktop fullscreen (the F11 key does it through handle_event).
  void toggle_fullscreen();
  bool fullscreen() const { return fullscreen_; }
  // Handles the window's own events (F11, resizes); true when the event was one of them.
  bool handle_event(const SDL_Event& event);
  // Asks for vsync; false when the driver refuses.
  bool set_vsync(bool on);
  bool vsync() const { return vsync_; }
  GlFlavour flavour() const { return flavour_; }
  // Whether the window's own framebuffer has a depth buffer.
  bool has_depth() const { return has_depth_; }
  // "OpenGL 3.3 core: <renderer>" or "OpenGL ES 3.0: <renderer>".
  const std::string& description() const { return description_; }
  SDL_Window* sdl() const { return window_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  GlFlavour flavour_ = GlFlavour::desktop_33;
  bool fullscreen_ = false;
  bool vsync_ = false;
  bool has_depth_ = true;
  std::string description_;
};

}  // namespace eng
