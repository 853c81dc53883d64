#pragma once
// A sound held in memory as float samples, converted to the device's format on first play.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
 public:
  static constexpr int kDefaultRate = 44100;

  // A clip from samples in -1..1 (interleaved when channels > 1); nullptr if the shape is wrong.
  static std::shared_ptr<AudioClip> from_samples(std::string name, std::vector<float> samples,
                                                 int rate = kDefaultRate, int channels = 1);
  // A clip from the bytes of a WAV file; nullptr with a log line when they do not parse.
  static std::shared_ptr<AudioClip> from_wav(std::string name, std::span<const uint8_t> bytes);

  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int rate() const { return rate_; }
  int channels() const { return channels_; }
  int64_t frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
  double duration() const { return static_cast<double>(frames()) / rate_; }
  const std::vector<float>& samples() const { return samples_; }
  float peak() const;  // largest absolute sample
  float rms() const;   // root mean square over the whole clip

  // The clip in the open device's rate and channel count (interleaved floats), made on
  // first use; nullptr without a device.
  const std::vector<float>* device_samples() const;
  // Frees the converted copy (the device closes); voices playing it fall silent.
  void drop_device_samples() const;

 private:
  AudioClip(std::string name, std::vector<float> samples, int rate, int channels);

  std::string name_;
  std::vector<float> samples_;
  int rate_;
  int channels_;
  mutable std::vector<float> device_;  // empty until converted
};

}  // namespace eng
