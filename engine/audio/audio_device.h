#pragma once
// The process's one sound output: SDL's audio device, fed by our own small mixer. It never
// stops the game: without a sound device it plays into SDL's dummy driver, and headless runs
// open nothing at all.
#include <string>

namespace eng {

enum class AudioMode {
  device,    // the default driver, falling back to the dummy driver
  headless,  // no device; sources keep their own clocks, moved by advance()
};

class AudioDevice {
 public:
  static constexpr int kChannels = 32;  // sounds that can play at once

  // Opens audio; false only if not even the dummy driver opens (then it runs headless).
  static bool open(AudioMode mode = AudioMode::device);
  // Stops every sound and releases the device; clips are converted again at the next open.
  static void close();
  static bool is_open();         // a device, real or dummy, is open
  static bool headless();        // no device is open: sources run on advance()
  static std::string driver();   // "pulseaudio", "alsa", "dummy"; "" when headless
  static int sample_rate();      // of the open device; 0 when headless
  static int output_channels();  // of the open device; 0 when headless
  static int voices_playing();   // sounds the mixer plays right now; 0 when headless
  // Moves the clocks of sources that play without a device by this much game time.
  static void advance(double seconds);
};

}  // namespace eng
