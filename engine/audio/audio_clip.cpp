/*
 * Builds clips from float samples or WAV bytes and keeps a second, lazily converted copy in the
 * open device's rate and channel count. WAV data is turned into floats and then passes through
 * from_samples, so both ways in share the same checks. Mixer voices read the converted copy
 * through a raw pointer, so it must stay unchanged until release_samples has cleared those voices.
 * Each clip also registers itself in a live list, through which closing the device drops the
 * converted copies.
 */
#include "engine/audio/audio_clip.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

// Converts raw audio between formats with SDL's converter; empty on failure.
std::vector<uint8_t> convert(const uint8_t* data, size_t len, SDL_AudioFormat from_fmt, int from_ch,
                             int from_rate, SDL_AudioFormat to_fmt, int to_ch, int to_rate) {
  SDL_AudioCVT cvt;
  int r = SDL_BuildAudioCVT(&cvt, from_fmt, static_cast<Uint8>(from_ch), from_rate, to_fmt,
                            static_cast<Uint8>(to_ch), to_rate);
  if (r < 0) return {};
  // SDL converts in place, so the buffer needs room for the largest intermediate size, len times
  // len_mult, and not just for the input.
  std::vector<uint8_t> buf(len * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(buf.data(), data, len);
  if (r == 0) {
    buf.resize(len);  // formats already match
    return buf;
  }
  cvt.buf = buf.data();
  cvt.len = static_cast<int>(len);
  if (SDL_ConvertAudio(&cvt) != 0) return {};
  buf.resize(static_cast<size_t>(cvt.len_cvt));
  return buf;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int rate, int channels)
    : name_(std::move(name)), samples_(std::move(samples)), rate_(rate), channels_(channels) {
  // Clips may be made on a worker thread, hence the lock around the shared list.
  std::lock_guard<std::mutex> live(audio_detail::live_clips_lock());
  audio_detail::live_clips().push_back(this);
}

AudioClip::~AudioClip() {
  // Done before taking the list lock; AudioDevice::close calls drop_device_samples while holding
  // that lock, so the function must not take it itself.
  drop_device_samples();
  std::lock_guard<std::mutex> live(audio_detail::live_clips_lock());
  std::erase(audio_detail::live_clips(), this);
}

std::shared_ptr<AudioClip> AudioClip::from_samples(std::string name, std::vector<float> samples,
                                                   int rate, int channels) {
  // The sample count must divide into whole frames: 5 samples in 2 channels are refused. Refusing
  // empty input also keeps duration above zero and the division in rms valid.
  if (rate <= 0 || channels < 1 || channels > 8 || samples.empty() ||
      samples.size() % static_cast<size_t>(channels) != 0) {
    log("audio: clip \"" + name + "\" has no usable samples");
    return nullptr;
  }
  // Clamping alone would let NaN through, so non-finite samples become silence first.
  for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  return std::shared_ptr<AudioClip>(
      new AudioClip(std::move(name), std::move(samples), rate, channels));
}

std::shared_ptr<AudioClip> AudioClip::from_wav(std::string name, std::span<const uint8_t> bytes) {
  SDL_AudioSpec wav{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL close the stream itself, on failure too.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len)) {
    log("audio: \"" + name + "\" is not a readable WAV: " + SDL_GetError());
    return nullptr;
  }
  std::vector<uint8_t> f32 =
      convert(buf, len, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, wav.channels, wav.freq);
  SDL_FreeWAV(buf);
  if (f32.empty()) {
    log("audio: \"" + name + "\" has a sample format that cannot be converted");
    return nullptr;
  }
  std::vector<float> samples(f32.size() / sizeof(float));
  std::memcpy(samples.data(), f32.data(), samples.size() * sizeof(float));
  return from_samples(std::move(name), std::move(samples), wav.freq, wav.channels);
}

float AudioClip::peak() const {
  float p = 0.0f;
  for (float s : samples_) p = std::max(p, std::fabs(s));
  return p;
}

float AudioClip::rms() const {
  double sum = 0.0;
  for (float s : samples_) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples_.size())));
}

const std::vector<float>* AudioClip::device_samples() const {
  if (!device_.empty()) return &device_;
  if (!AudioDevice::is_open()) return nullptr;
  std::vector<uint8_t> bytes =
      convert(reinterpret_cast<const uint8_t*>(samples_.data()), samples_.size() * sizeof(float),
              AUDIO_F32SYS, channels_, rate_, AUDIO_F32SYS, AudioDevice::output_channels(),
              AudioDevice::sample_rate());
  // Less than one whole frame counts as failure, which also covers the empty result of convert.
  if (bytes.size() < sizeof(float) * static_cast<size_t>(AudioDevice::output_channels())) {
    log("audio: clip \"" + name_ + "\" cannot be converted for the device: " + SDL_GetError());
    return nullptr;
  }
  // A one-second mono clip at 44100 becomes about 96000 floats on a 48000 Hz stereo device.
  device_.resize(bytes.size() / sizeof(float));
  std::memcpy(device_.data(), bytes.data(), device_.size() * sizeof(float));
  return &device_;
}

void AudioClip::drop_device_samples() const {
  if (device_.empty()) return;
  audio_detail::release_samples(device_.data());  // no voice reads freed samples
  device_.clear();
  device_.shrink_to_fit();
}

}  // namespace eng
