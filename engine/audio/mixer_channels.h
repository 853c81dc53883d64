#pragma once
// Shared by the device, clips and sources: what each mixer channel plays, and who owns it.
#include <atomic>
#include <cstdint>
#include <vector>

namespace eng {
class AudioClip;
class AudioSource;

namespace audio_detail {

// One mixer channel. The main thread fills it while the channel is halted; the audio
// thread then only moves `pos` (and reads `pitch`).
struct ChannelSlot {
  uint64_t owner = 0;            // id of the source playing here; 0 when none
  std::atomic<double> pos{0.0};  // device frames into the clip
  std::atomic<float> pitch{1.0f};
  bool resample = false;  // the effect writes the clip itself, at `pitch`
  bool loop = false;
  const int16_t* data = nullptr;  // the clip's device copy
  int64_t frames = 0;
  int channels = 2;
};

ChannelSlot& channel_slot(int channel);
// Mixer effect on every playing channel: counts what was played and, for loops, resamples.
void channel_effect(int channel, void* stream, int len, void* slot);

std::vector<AudioSource*>& live_sources();
std::vector<const AudioClip*>& live_clips();

}  // namespace audio_detail
}  // namespace eng
