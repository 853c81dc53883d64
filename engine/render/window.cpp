#include "engine/render/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/log.h"
#include "engine/render/gl_api.h"

namespace eng {

namespace {

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// SDL's video start asks libdbus for the session bus (screen saver, input methods). Where
// none is named (a bare X server), libdbus forks a launcher to start one: nothing a game
// should leave behind, and a fork while the start-up's workers allocate can leave the child
// stuck (it did, under the address sanitiser's allocator). A bus that is named is used.
void keep_dbus_from_launching_a_bus() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  if (!env_set("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
#endif
}

bool is_headless_driver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                    std::strcmp(driver, "evdev") == 0);
}

void* get_proc(const char* name) {
  return SDL_GL_GetProcAddress(name);
}

// Sets the attributes for one context flavour before SDL_CreateWindow/SDL_GL_CreateContext.
void request_context(GlFlavour flavour, int msaa) {
  SDL_GL_ResetAttributes();
  if (flavour == GlFlavour::desktop_33) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // On desktop GL the renderer draws the 3D into a target of its own with a depth buffer:
  // a window without one lets a software rasteriser take its fast path for the interface.
  // GL ES (the browser) and multisampling keep the depth in the window.
  const bool window_depth = flavour == GlFlavour::es_30 || msaa > 0;
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, window_depth ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  if (msaa > 0) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa);
  }
}

}  // namespace

bool Window::has_display(std::string* why) {
  keep_dbus_from_launching_a_bus();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = std::string("no display found: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  bool ok = true;
  // SDL falls back to a driver that shows nothing; only an explicit request may use it.
  if (is_headless_driver(driver) && !env_set("SDL_VIDEODRIVER")) {
    ok = false;
    if (why) *why = std::string("no display found (SDL offered only its '") + driver + "' driver)";
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

std::unique_ptr<Window> Window::create(const WindowSettings& s, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return std::unique_ptr<Window>();
  };
  // One start of the video subsystem serves both the display check and the window.
  keep_dbus_from_launching_a_bus();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("no display found: ") + SDL_GetError());
  if (const char* driver = SDL_GetCurrentVideoDriver();
      is_headless_driver(driver) && !env_set("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(std::string("no display found (SDL offered only its '") + driver + "' driver)");
  }

  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

  const char* env_gl = std::getenv("HAULVILLE_GL");
  bool force_es = s.force_es || (env_gl && std::strcmp(env_gl, "es") == 0);
  GlFlavour order[2] = {GlFlavour::desktop_33, GlFlavour::es_30};
  std::string errors;
  for (int i = force_es ? 1 : 0; i < 2 && !w->context_; ++i) {
    request_context(order[i], s.msaa_samples);
    // The window's pixel format depends on the attributes, so each try makes its own.
    w->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  s.width, s.height, flags);
    if (!w->window_) {
      errors += std::string(" window: ") + SDL_GetError();
      continue;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
      errors += std::string(order[i] == GlFlavour::desktop_33 ? " GL 3.3: " : " GL ES 3.0: ") +
                SDL_GetError();
      SDL_DestroyWindow(w->window_);
      w->window_ = nullptr;
      continue;
    }
    w->flavour_ = order[i];
  }
  if (!w->context_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("no usable GL context:" + errors);
  }
  const char* missing = nullptr;
  if (!gl::load(&get_proc, &missing)) {
    // The destructor releases the context and the video subsystem.
    return fail(std::string("GL function missing: ") + (missing ? missing : "?"));
  }
  int depth_bits = 0;
  w->has_depth_ = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth_bits) == 0 && depth_bits > 0;
  w->fullscreen_ = s.fullscreen;
  w->set_vsync(s.vsync);
  const char* renderer = reinterpret_cast<const char*>(gl::api.GetString(gl::kRendererName));
  w->description_ =
      std::string(w->flavour_ == GlFlavour::desktop_33 ? "OpenGL 3.3 core: " : "OpenGL ES 3.0: ") +
      (renderer ? renderer : "unknown");
  log("Window: " + w->description_);
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (context_ || window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::swap() {
  SDL_GL_SwapWindow(window_);
}

glm::ivec2 Window::size() const {
  glm::ivec2 s{0, 0};
  SDL_GetWindowSize(window_, &s.x, &s.y);
  return s;
}

glm::ivec2 Window::drawable_size() const {
  glm::ivec2 s{0, 0};
  SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
  return s;
}

void Window::toggle_fullscreen() {
  bool want = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = want;
}

bool Window::handle_event(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
    toggle_fullscreen();
    return true;
  }
  if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_) &&
      (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
    return true;  // sizes are read fresh from SDL each frame
  return false;
}

bool Window::set_vsync(bool on) {
  if (!on) {
    SDL_GL_SetSwapInterval(0);
    vsync_ = false;
    return true;
  }
  // Adaptive vsync first, then plain; some drivers offer neither.
  vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  return vsync_;
}

}  // namespace eng
