#pragma once
// A world of its own, an empty store in memory and the device's default language.
#include <gtest/gtest.h>

#include "engine/platform/clock.h"
#include "engine/platform/device.h"
#include "engine/platform/log.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    eng::prefs().open_memory();
    eng::set_device_language("en");
    eng::clock_set_offset(0);
    eng::clear_log_lines();
  }
  ~CoreTest() override { eng::set_device_language(""); }

  // Runs frames of 1/60 s until `seconds` of game time have passed.
  void run_seconds(float seconds) {
    int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) world.run_frame(1.0f / 60.0f);
  }

  eng::World world;
};
