/*
 * Plays clips either through a shared mixer voice or, with no device open, on a clock inside the
 * source. With a device, play claims a voice and writes the source's id into it; later calls touch
 * that voice only while the id still matches, since another source may have taken it. Without one,
 * the source joins a list that AudioDevice::advance walks to move the clocks. Plays are counted by
 * clip name in both cases. Voice fields are shared with the audio thread, so they are read and
 * written under a MixerLock.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

uint64_t next_source_id() {
  static uint64_t next = 0;
  return ++next;
}

std::map<std::string, int, std::less<>>& play_counts() {
  static std::map<std::string, int, std::less<>> counts;
  return counts;
}

// The clips started since the last take, oldest first; bounded, so a game nobody asks
// keeps only the latest.
constexpr size_t kStartedKept = 256;
std::vector<std::string>& started_clips() {
  static std::vector<std::string> names;
  return names;
}

// A rising number for each start; pick_voice compares them to find the oldest sound when all
// voices are busy.
uint64_t next_start() {
  static uint64_t n = 0;
  return ++n;
}

audio_detail::Voice& voice(int index) {
  return audio_detail::voices()[static_cast<size_t>(index)];
}

}  // namespace

AudioSource::AudioSource() : id_(next_source_id()) {}

AudioSource::AudioSource(std::shared_ptr<AudioClip> clip) : AudioSource() {
  clip_ = std::move(clip);
}

// The delegated constructor gives the copy its own id, so it can never pass for the owner of the
// other source's voice.
AudioSource::AudioSource(const AudioSource& o) : AudioSource() {
  clip_ = o.clip_;
  volume_ = o.volume_;
  pitch_ = o.pitch_;
  loop_ = o.loop_;
}

AudioSource& AudioSource::operator=(const AudioSource& o) {
  if (this == &o) return *this;
  stop();
  clip_ = o.clip_;
  volume_ = o.volume_;
  pitch_ = o.pitch_;
  loop_ = o.loop_;
  return *this;
}

AudioSource::AudioSource(AudioSource&& o) noexcept
    : clip_(std::move(o.clip_)),
      volume_(o.volume_),
      pitch_(o.pitch_),
      loop_(o.loop_),
      play_count_(o.play_count_),
      id_(o.id_),
      channel_(o.channel_),
      headless_pos_(o.headless_pos_) {
  // The sound keeps playing under its id, which now belongs to this source.
  o.id_ = next_source_id();
  // Without a channel, the destructor of the emptied source cannot stop the sound that has moved
  // here.
  o.channel_ = -1;
  bool playing = o.headless_playing_;
  // The list holds raw addresses, so the old source's entry is removed and this one's added.
  o.set_headless_playing(false);
  set_headless_playing(playing);
}

AudioSource& AudioSource::operator=(AudioSource&& o) noexcept {
  if (this == &o) return *this;
  // Must come before id_ is replaced: afterwards the voice still playing here would no longer
  // match, and nothing could stop it through this source.
  stop();
  clip_ = std::move(o.clip_);
  volume_ = o.volume_;
  pitch_ = o.pitch_;
  loop_ = o.loop_;
  play_count_ = o.play_count_;
  id_ = o.id_;  // the sound keeps playing under its id
  o.id_ = next_source_id();
  channel_ = o.channel_;
  headless_pos_ = o.headless_pos_;
  o.channel_ = -1;
  bool playing = o.headless_playing_;
  o.set_headless_playing(false);
  set_headless_playing(playing);
  return *this;
}

AudioSource::~AudioSource() {
  stop();
}

void AudioSource::set_headless_playing(bool on) {
  // Returning when nothing changes keeps a source in the list at most once, even when play
  // restarts it.
  if (on == headless_playing_) return;
  headless_playing_ = on;
  std::vector<AudioSource*>& list = audio_detail::headless_playing();
  if (on)
    list.push_back(this);
  else
    std::erase(list, this);
}

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
  // Setting the same clip again leaves a running sound alone, so a caller can set the clip before
  // every play.
  if (clip == clip_) return;
  stop();
  clip_ = std::move(clip);
}

// Under a MixerLock, or where the audio thread cannot change the owner (only the main
// thread hands voices out).
bool AudioSource::owns_channel() const {
  return AudioDevice::is_open() && channel_ >= 0 && channel_ < AudioDevice::kChannels &&
         voice(channel_).owner == id_;
}

void AudioSource::play() {
  if (!clip_) {
    log("audio: play without a clip");
    return;
  }
  ++play_count_;
  auto it = play_counts().find(clip_->name());
  if (it == play_counts().end()) it = play_counts().emplace(clip_->name(), 0).first;
  ++it->second;
  std::vector<std::string>& started = started_clips();
  // At 256 names the oldest goes first, so the 257th start drops the first one.
  if (started.size() >= kStartedKept) started.erase(started.begin());
  started.push_back(clip_->name());

  // The counts above are already updated here, so they do not depend on a device. The first play
  // on a device pays for the conversion.
  const std::vector<float>* data = clip_->device_samples();
  if (!data) {  // headless: the source keeps its own clock
    set_headless_playing(true);
    headless_pos_ = 0.0;
    return;
  }
  audio_detail::MixerLock lock;
  // A source reuses its own voice, even one whose sound has ended, so one source never sounds
  // twice at once. Otherwise pick_voice gives a free voice or takes the oldest; the source that
  // lost it then fails owns_channel and reads as not playing.
  int v = owns_channel() ? channel_ : audio_detail::pick_voice();
  audio_detail::Voice& slot = voice(v);
  slot.owner = id_;
  slot.data = data->data();
  // Frames, not floats: 96000 floats in 2 channels are 48000 frames.
  slot.frames = static_cast<int64_t>(data->size()) / AudioDevice::output_channels();
  slot.pos = 0.0;
  slot.pitch = pitch_;
  slot.volume = volume_;
  slot.loop = loop_;
  slot.playing = true;
  slot.started = next_start();
  channel_ = v;
}

void AudioSource::stop() {
  set_headless_playing(false);
  headless_pos_ = 0.0;
  if (channel_ >= 0 && AudioDevice::is_open()) {
    audio_detail::MixerLock lock;
    // The voice is cleared only if still owned; otherwise this would cut off another source's
    // sound.
    if (owns_channel()) voice(channel_) = audio_detail::Voice{};
  }
  channel_ = -1;
}

bool AudioSource::is_playing() const {
  if (channel_ >= 0 && AudioDevice::is_open()) {
    audio_detail::MixerLock lock;
    return owns_channel() && voice(channel_).playing;
  }
  return headless_playing_;
}

double AudioSource::position() const {
  if (channel_ >= 0 && AudioDevice::is_open()) {
    audio_detail::MixerLock lock;
    if (!owns_channel() || !voice(channel_).playing) return 0.0;
    // The mixer counts in device frames, so frame 24000 at 48000 Hz is 0.5 seconds into the clip,
    // whatever the pitch.
    return voice(channel_).pos / AudioDevice::sample_rate();
  }
  return headless_playing_ ? headless_pos_ : 0.0;
}

void AudioSource::set_volume(float volume) {
  // Clamping would not catch NaN, so non-finite input means silence; 1.5 becomes 1.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (channel_ >= 0 && AudioDevice::is_open()) {
    audio_detail::MixerLock lock;
    if (owns_channel()) voice(channel_).volume = volume_;
  }
}

void AudioSource::set_loop(bool loop) {
  loop_ = loop;
}

void AudioSource::set_pitch(float pitch) {
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
  if (channel_ >= 0 && AudioDevice::is_open()) {
    audio_detail::MixerLock lock;
    if (owns_channel()) voice(channel_).pitch = pitch_;
  }
}

// Moves the clock by game time scaled by pitch. In a 2-second clip at 1.5, one second at pitch 1
// wraps a loop to 0.5, while a one-shot reaches 2.5 and stops. That stop erases the source from
// the list AudioDevice::advance is walking, which is why it walks from the back.
void AudioSource::headless_advance(double seconds) {
  if (!headless_playing_ || !clip_) return;
  double len = clip_->duration();
  if (loop_) {
    headless_pos_ = std::fmod(headless_pos_ + seconds * pitch_, len);
  } else {
    headless_pos_ += seconds * pitch_;
    if (headless_pos_ >= len) stop();
  }
}

int audio_play_count(std::string_view clip_name) {
  auto it = play_counts().find(clip_name);
  return it == play_counts().end() ? 0 : it->second;
}

int audio_play_total() {
  int total = 0;
  for (const auto& [name, n] : play_counts()) total += n;
  return total;
}

void reset_audio_play_counts() {
  play_counts().clear();
  started_clips().clear();
}

std::vector<std::string> take_started_clips() {
  std::vector<std::string> out;
  // Swapping with an empty vector hands over the names and clears the list in one step, so no
  // start is reported twice.
  out.swap(started_clips());
  return out;
}

}  // namespace eng
