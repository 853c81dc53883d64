// The display check must not accept SDL's silent offscreen fallback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/window.h"

namespace {

// Sets or clears environment variables for one test and puts them back after.
class Env {
 public:
  // A null value removes the variable. Each call saves the state it found, even for a name already
  // set through this object.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // Copied before the change below, since setenv or unsetenv may invalidate the pointer getenv
    // returned.
    saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    // Newest first, so a name set twice, say A to B to C, goes back through B and ends at A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }

 private:
  // had tells a variable that was unset from one set to an empty string; value is empty for both.
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};

TEST(WindowDisplay, NoDisplayIsReportedInsteadOfRunningInvisibly) {
  Env env;
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  // Cleared too, because a driver named here can count as a display by itself, as the offscreen
  // test shows.
  env.set("SDL_VIDEODRIVER", nullptr);
  std::string why;
  EXPECT_FALSE(eng::Window::has_display(&why));
  EXPECT_NE(why.find("no display found"), std::string::npos) << why;
  // Opening a window says the same and gives nothing back.
  why.clear();
  EXPECT_EQ(eng::Window::create({}, &why), nullptr);
  EXPECT_NE(why.find("no display found"), std::string::npos) << why;
}

TEST(WindowDisplay, AnExplicitlyRequestedOffscreenDriverIsAccepted) {
  Env env;
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  env.set("SDL_VIDEODRIVER", "offscreen");
  std::string why;
  EXPECT_TRUE(eng::Window::has_display(&why)) << why;
}

TEST(WindowDisplay, AnExplicitDriverThatCannotStartIsNoDisplay) {
  Env env;
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  // Naming a driver is not enough: x11 needs a server to connect to, and DISPLAY is unset.
  env.set("SDL_VIDEODRIVER", "x11");
  std::string why;
  EXPECT_FALSE(eng::Window::has_display(&why));
  EXPECT_NE(why.find("no display found"), std::string::npos) << why;
}

}  // namespace
