#pragma once
// Shared by the device, clips and sources: our small mixer of voices. On the desktop SDL calls
// mix() on its audio thread, so every change from the main thread holds the device lock; in
// the browser SDL calls it on the main thread between frames.
#include <cstdint>
#include <mutex>
#include <vector>

namespace eng {
class AudioClip;
class AudioSource;

namespace audio_detail {

// One sound being played. `data` is a clip's copy in the device's rate and channel count.
struct Voice {
  uint64_t owner = 0;  // id of the source playing here; 0 when none
  const float* data = nullptr;
  int64_t frames = 0;
  double pos = 0.0;  // device frames into the clip
  float pitch = 1.0f;
  float volume = 1.0f;
  bool loop = false;
  bool playing = false;
  uint64_t started = 0;  // order of starting, to cut the oldest short when all voices play
};

// Holds the audio thread off the voices for one scope (nothing when no device is open).
class MixerLock {
 public:
  MixerLock();
  ~MixerLock();
  MixerLock(const MixerLock&) = delete;
  MixerLock& operator=(const MixerLock&) = delete;
};

// Every voice; read and written only under a MixerLock.
std::vector<Voice>& voices();
// A free voice, or the oldest one cut short when all of them play (under a MixerLock).
int pick_voice();
// Adds every playing voice into `out` (interleaved, `channels` a frame) and moves them on.
void mix(float* out, int frames, int channels);
// Silences every voice that plays from this sample buffer (its clip lets go of it).
void release_samples(const float* data);

// The sources that play without a device (each keeps its own clock), in no order.
std::vector<AudioSource*>& headless_playing();
// Every clip alive: made on the sound worker as well as here, so read and written only
// under live_clips_lock().
std::vector<const AudioClip*>& live_clips();
std::mutex& live_clips_lock();

}  // namespace audio_detail
}  // namespace eng
