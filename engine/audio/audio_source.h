#pragma once
// Something that plays one clip at a time: a button's click, a motor's hum.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace eng {

class AudioSource {
 public:
  AudioSource();
  explicit AudioSource(std::shared_ptr<AudioClip> clip);
  // Copies take the settings (clip, volume, loop, pitch), never the sound being played.
  AudioSource(const AudioSource& other);
  AudioSource& operator=(const AudioSource& other);
  AudioSource(AudioSource&& other) noexcept;
  AudioSource& operator=(AudioSource&& other) noexcept;
  ~AudioSource();  // stops its sound

  // Changing the clip stops the current sound.
  void set_clip(std::shared_ptr<AudioClip> clip);
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // Plays the clip from its start; a play while playing restarts it. No clip: nothing.
  void play();
  void stop();
  bool is_playing() const;
  // Seconds into the clip (wrapping for loops); 0 when not playing.
  double position() const;
  void set_volume(float volume);  // 0..1, applies at once
  float volume() const { return volume_; }
  void set_loop(bool loop);  // takes effect at the next play
  bool loop() const { return loop_; }
  // Playback speed 0.25..4 (the pitch goes with it); applies at once.
  void set_pitch(float pitch);
  float pitch() const { return pitch_; }
  int play_count() const { return play_count_; }  // plays of this source since it was made

 private:
  friend class AudioDevice;
  bool owns_channel() const;
  void headless_advance(double seconds);
  void set_headless_playing(bool on);  // keeps the device's list of them

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  int play_count_ = 0;
  uint64_t id_;
  int channel_ = -1;               // mixer channel while playing on a device
  bool headless_playing_ = false;  // the same, without a device
  double headless_pos_ = 0.0;
};

// Plays of clips with this name, by every source, since the last reset (tests need no device).
int audio_play_count(std::string_view clip_name);
int audio_play_total();
void reset_audio_play_counts();  // also forgets the started clips
// The names of the clips started by every source since the last call, oldest first (the
// driver's `sounds`; kept without a device too, and bounded to the latest 256).
std::vector<std::string> take_started_clips();

}  // namespace eng
