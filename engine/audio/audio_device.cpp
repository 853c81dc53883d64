#include "engine/audio/audio_device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_channels.h"
#include "engine/platform/log.h"

namespace eng {
namespace audio_detail {

ChannelSlot& channel_slot(int channel) {
  static std::array<ChannelSlot, AudioDevice::kChannels> slots;
  return slots[static_cast<size_t>(std::clamp(channel, 0, AudioDevice::kChannels - 1))];
}

void channel_effect(int, void* stream, int len, void* udata) {
  auto* s = static_cast<ChannelSlot*>(udata);
  if (s->frames <= 0 || s->channels <= 0) return;
  const int ch = s->channels;
  const int frames_out = len / static_cast<int>(sizeof(int16_t) * ch);
  const auto total = static_cast<double>(s->frames);
  double pos = s->pos.load(std::memory_order_relaxed);
  if (!s->resample) {
    pos += frames_out;
    pos = s->loop ? std::fmod(pos, total) : std::min(pos, total);
  } else {
    // The loop's own samples are replaced by the clip read at `pitch`, wrapping round.
    const float pitch = s->pitch.load(std::memory_order_relaxed);
    auto* out = static_cast<int16_t*>(stream);
    for (int i = 0; i < frames_out; ++i) {
      auto i0 = static_cast<int64_t>(pos);
      double frac = pos - static_cast<double>(i0);
      int64_t i1 = i0 + 1 < s->frames ? i0 + 1 : 0;
      for (int c = 0; c < ch; ++c) {
        double a = s->data[i0 * ch + c], b = s->data[i1 * ch + c];
        out[i * ch + c] = static_cast<int16_t>(a + (b - a) * frac);
      }
      pos += pitch;
      if (pos >= total) pos = std::fmod(pos, total);
    }
  }
  s->pos.store(pos, std::memory_order_relaxed);
}

// Never destroyed: clips and sources held by other statics unregister during exit.
std::vector<AudioSource*>& live_sources() {
  static auto* v = new std::vector<AudioSource*>;
  return *v;
}

std::vector<const AudioClip*>& live_clips() {
  static auto* v = new std::vector<const AudioClip*>;
  return *v;
}

}  // namespace audio_detail

namespace {

struct DeviceState {
  bool open = false;
  std::string driver;
  int rate = 0;
  int channels = 0;
};

DeviceState& state() {
  static auto* s = new DeviceState;  // outlives every static clip that asks about it at exit
  return *s;
}

// One attempt with the given driver (nullptr: SDL's own choice, which honours SDL_AUDIODRIVER).
bool try_open(const char* forced_driver) {
  if (forced_driver)
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, forced_driver, SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (ok && forced_driver) {
    const char* now = SDL_GetCurrentAudioDriver();
    if (!now || std::strcmp(now, forced_driver) != 0) {
      // Someone else keeps audio up on another driver: switch it under them.
      SDL_AudioQuit();
      ok = SDL_AudioInit(forced_driver) == 0;
    }
  }
  if (forced_driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!ok) return false;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

bool AudioDevice::open(AudioMode mode) {
  DeviceState& s = state();
  if (s.open || mode == AudioMode::headless) return true;  // headless opens nothing
  if (!try_open(nullptr)) {
    std::string why = SDL_GetError();
    if (!try_open("dummy")) {
      log_problem("audio: no sound device (" + why + ") and the dummy driver failed too (" +
                  SDL_GetError() + "): running without audio");
      return false;
    }
    log("audio: no sound device (" + why + "), playing silently on the dummy driver");
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  Mix_AllocateChannels(kChannels);
  for (int c = 0; c < kChannels; ++c) audio_detail::channel_slot(c).owner = 0;
  s.open = true;
  s.rate = freq;
  s.channels = channels;
  const char* drv = SDL_GetCurrentAudioDriver();
  s.driver = drv ? drv : "";
  return true;
}

void AudioDevice::close() {
  DeviceState& s = state();
  if (!s.open) return;
  Mix_HaltChannel(-1);
  for (int c = 0; c < kChannels; ++c) audio_detail::channel_slot(c).owner = 0;
  for (const AudioClip* clip : audio_detail::live_clips()) clip->drop_device_chunk();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s = DeviceState{};
}

bool AudioDevice::is_open() {
  return state().open;
}
bool AudioDevice::headless() {
  return !state().open;
}
std::string AudioDevice::driver() {
  return state().driver;
}
int AudioDevice::sample_rate() {
  return state().rate;
}
int AudioDevice::output_channels() {
  return state().channels;
}

void AudioDevice::advance(double seconds) {
  if (seconds <= 0) return;
  // Copy: a source may not go away during this loop, but be safe against re-entry.
  std::vector<AudioSource*> sources = audio_detail::live_sources();
  for (AudioSource* src : sources) src->headless_advance(seconds);
}

}  // namespace eng
