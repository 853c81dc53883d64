#include "engine/audio/audio_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

struct DeviceState {
  SDL_AudioDeviceID id = 0;
  std::string driver;
  int rate = 0;
  int channels = 0;
};

DeviceState& state() {
  static auto* s = new DeviceState;  // outlives every static clip that asks about it at exit
  return *s;
}

void SDLCALL fill_buffer(void*, Uint8* stream, int len) {
  const int channels = state().channels;
  std::memset(stream, 0, static_cast<size_t>(len));
  if (channels <= 0) return;
  audio_detail::mix(reinterpret_cast<float*>(stream),
                    len / static_cast<int>(sizeof(float) * static_cast<size_t>(channels)),
                    channels);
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
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;  // SDL converts to whatever the hardware takes
  want.channels = 2;
  want.samples = 1024;
  want.callback = fill_buffer;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The callback reads the channel count; the device starts paused, so this comes first.
  DeviceState& s = state();
  s.id = id;
  s.rate = have.freq;
  s.channels = have.channels;
  return true;
}

}  // namespace

namespace audio_detail {

// Never destroyed: clips and sources held by other statics unregister during exit.
std::vector<Voice>& voices() {
  static auto* v = new std::vector<Voice>(AudioDevice::kChannels);
  return *v;
}

MixerLock::MixerLock() {
  if (state().id) SDL_LockAudioDevice(state().id);
}
MixerLock::~MixerLock() {
  if (state().id) SDL_UnlockAudioDevice(state().id);
}

int pick_voice() {
  auto& vs = voices();
  int oldest = 0;
  for (int i = 0; i < static_cast<int>(vs.size()); ++i) {
    if (!vs[static_cast<size_t>(i)].playing) return i;
    if (vs[static_cast<size_t>(i)].started < vs[static_cast<size_t>(oldest)].started) oldest = i;
  }
  return oldest;
}

void mix(float* out, int frames, int channels) {
  for (Voice& v : voices()) {
    if (!v.playing || !v.data || v.frames <= 0) continue;
    const auto total = static_cast<double>(v.frames);
    const double step = v.pitch;
    const float gain = v.volume;
    double pos = v.pos;
    for (int i = 0; i < frames; ++i) {
      if (pos >= total) {
        if (!v.loop) {
          v.playing = false;
          break;
        }
        pos = std::fmod(pos, total);
      }
      auto i0 = static_cast<int64_t>(pos);
      auto frac = static_cast<float>(pos - static_cast<double>(i0));
      // The frame after the last is the first again for a loop, silence for a one-shot.
      int64_t i1 = i0 + 1 < v.frames ? i0 + 1 : (v.loop ? 0 : -1);
      const float* a = v.data + i0 * channels;
      for (int c = 0; c < channels; ++c) {
        float b = i1 >= 0 ? v.data[i1 * channels + c] : 0.0f;
        out[i * channels + c] += (a[c] + (b - a[c]) * frac) * gain;
      }
      pos += step;
    }
    v.pos = v.loop && pos >= total ? std::fmod(pos, total) : std::min(pos, total);
    if (!v.loop && v.pos >= total) v.playing = false;
  }
  // Several loud sounds at once are limited, not wrapped round.
  for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void release_samples(const float* data) {
  if (!data) return;
  MixerLock lock;
  for (Voice& v : voices())
    if (v.data == data) v = Voice{};
}

std::vector<AudioSource*>& headless_playing() {
  static auto* v = new std::vector<AudioSource*>;
  return *v;
}

std::vector<const AudioClip*>& live_clips() {
  static auto* v = new std::vector<const AudioClip*>;
  return *v;
}
std::mutex& live_clips_lock() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace audio_detail

bool AudioDevice::open(AudioMode mode) {
  DeviceState& s = state();
  if (s.id || mode == AudioMode::headless) return true;  // headless opens nothing
  if (!try_open(nullptr)) {
    std::string why = SDL_GetError();
    if (!try_open("dummy")) {
      log_problem("audio: no sound device (" + why + ") and the dummy driver failed too (" +
                  SDL_GetError() + "): running without audio");
      return false;
    }
    log("audio: no sound device (" + why + "), playing silently on the dummy driver");
  }
  for (auto& v : audio_detail::voices()) v = audio_detail::Voice{};
  const char* drv = SDL_GetCurrentAudioDriver();
  s.driver = drv ? drv : "";
  SDL_PauseAudioDevice(s.id, 0);
  return true;
}

void AudioDevice::close() {
  DeviceState& s = state();
  if (!s.id) return;
  SDL_CloseAudioDevice(s.id);  // waits for the audio thread: nothing mixes after this
  s.id = 0;
  for (auto& v : audio_detail::voices()) v = audio_detail::Voice{};
  std::lock_guard<std::mutex> live(audio_detail::live_clips_lock());
  for (const AudioClip* clip : audio_detail::live_clips()) clip->drop_device_samples();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s = DeviceState{};
}

bool AudioDevice::is_open() {
  return state().id != 0;
}
bool AudioDevice::headless() {
  return state().id == 0;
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

int AudioDevice::voices_playing() {
  audio_detail::MixerLock lock;
  int n = 0;
  for (const auto& v : audio_detail::voices()) n += v.playing;
  return n;
}

void AudioDevice::advance(double seconds) {
  if (seconds <= 0) return;
  // Only what plays, from the back: a source that ends leaves the list where it stood.
  std::vector<AudioSource*>& sources = audio_detail::headless_playing();
  for (size_t i = sources.size(); i-- > 0;)
    if (i < sources.size()) sources[i]->headless_advance(seconds);
}

}  // namespace eng
