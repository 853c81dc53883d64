/*
 * Checks how the device language is chosen and how the safe area follows the screen size. Both
 * settings outlive a single call, so each test clears its override or puts the size back before it
 * ends.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Device, LanguageFollowsTheSystemUnlessOverridden) {
  // By POSIX and gettext convention these outrank LANG, so a value inherited from the shell could
  // otherwise decide the result.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANGUAGE");
  eng::set_device_language("");
  setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(eng::device_language(), "ru");
  setenv("LANG", "C", 1);
  EXPECT_EQ(eng::device_language(), "en");  // no language known
  struct Case {
    const char* given;
    const char* code;
  };
  const Case cases[] = {{"rus", "ru"}, {"eng", "en"}, {"RU", "ru"}, {"de", "de"}};
  for (const Case& c : cases) {
    eng::set_device_language(c.given);
    EXPECT_EQ(eng::device_language(), c.code) << c.given;
  }
  eng::set_device_language("");
  EXPECT_EQ(eng::device_language(), "en");
  unsetenv("LANG");
}

TEST(Device, ScreenAndSafeArea) {
  EXPECT_EQ(eng::screen_width(), 1280);
  EXPECT_EQ(eng::screen_height(), 720);
  EXPECT_EQ(eng::safe_area(), (eng::DeviceRect{0, 0, 1280, 720}));
  eng::set_screen_size(0, 500);  // ignored
  EXPECT_EQ(eng::screen_width(), 1280);
  eng::set_screen_size(800, 600);
  EXPECT_EQ(eng::safe_area(), (eng::DeviceRect{0, 0, 800, 600}));  // follows the screen
  eng::set_safe_area({40, 0, 760, 600});
  EXPECT_EQ(eng::safe_area(), (eng::DeviceRect{40, 0, 760, 600}));
  // The area spans x 40 to 800; cut at 640 it keeps its left edge and is 600 wide.
  eng::set_screen_size(640, 480);  // a smaller screen clips the safe area
  EXPECT_EQ(eng::safe_area(), (eng::DeviceRect{40, 0, 600, 480}));
  eng::set_safe_area({});
  EXPECT_EQ(eng::safe_area(), (eng::DeviceRect{0, 0, 640, 480}));
  // The checks at the top expect 1280 by 720, so a repeated run needs it back.
  eng::set_screen_size(1280, 720);
}
