#include "engine/audio/audio_source.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer_channels.h"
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

// A free mixer channel, or the oldest one cut short when all of them play.
int pick_channel() {
  int ch = Mix_GroupAvailable(-1);
  if (ch < 0) ch = Mix_GroupOldest(-1);
  return ch < 0 ? 0 : ch;
}

}  // namespace

AudioSource::AudioSource() : id_(next_source_id()) {
  audio_detail::live_sources().push_back(this);
}

AudioSource::AudioSource(std::shared_ptr<AudioClip> clip) : AudioSource() {
  clip_ = std::move(clip);
}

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
      headless_playing_(o.headless_playing_),
      headless_pos_(o.headless_pos_) {
  // The sound keeps playing under its id, which now belongs to this source.
  o.id_ = next_source_id();
  o.channel_ = -1;
  o.headless_playing_ = false;
  audio_detail::live_sources().push_back(this);
}

AudioSource& AudioSource::operator=(AudioSource&& o) noexcept {
  if (this == &o) return *this;
  stop();
  clip_ = std::move(o.clip_);
  volume_ = o.volume_;
  pitch_ = o.pitch_;
  loop_ = o.loop_;
  play_count_ = o.play_count_;
  id_ = o.id_;  // the sound keeps playing under its id
  o.id_ = next_source_id();
  channel_ = o.channel_;
  headless_playing_ = o.headless_playing_;
  headless_pos_ = o.headless_pos_;
  o.channel_ = -1;
  o.headless_playing_ = false;
  return *this;
}

AudioSource::~AudioSource() {
  stop();
  std::erase(audio_detail::live_sources(), this);
}

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  stop();
  clip_ = std::move(clip);
}

bool AudioSource::owns_channel() const {
  return AudioDevice::is_open() && channel_ >= 0 &&
         audio_detail::channel_slot(channel_).owner == id_;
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

  Mix_Chunk* chunk = clip_->device_chunk();
  if (!chunk) {  // headless: the source keeps its own clock
    headless_playing_ = true;
    headless_pos_ = 0.0;
    return;
  }
  int ch = owns_channel() ? channel_ : pick_channel();
  // Halting first makes the channel idle, so the slot can be refilled without the audio thread.
  Mix_HaltChannel(ch);
  Mix_UnregisterAllEffects(ch);
  audio_detail::ChannelSlot& slot = audio_detail::channel_slot(ch);
  slot.owner = id_;
  slot.pos.store(0.0);
  slot.pitch.store(pitch_);
  slot.loop = loop_;
  slot.resample = loop_;
  slot.channels = AudioDevice::output_channels();
  slot.data = reinterpret_cast<const int16_t*>(chunk->abuf);
  slot.frames =
      static_cast<int64_t>(chunk->alen) / (static_cast<int64_t>(sizeof(int16_t)) * slot.channels);
  Mix_RegisterEffect(ch, audio_detail::channel_effect, nullptr, &slot);
  Mix_Volume(ch, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
  if (Mix_PlayChannel(ch, chunk, loop_ ? -1 : 0) < 0) {
    log(std::string("audio: cannot play \"") + clip_->name() + "\": " + Mix_GetError());
    slot.owner = 0;
    channel_ = -1;
    return;
  }
  channel_ = ch;
}

void AudioSource::stop() {
  headless_playing_ = false;
  headless_pos_ = 0.0;
  if (owns_channel()) {
    Mix_HaltChannel(channel_);
    audio_detail::channel_slot(channel_).owner = 0;
  }
  channel_ = -1;
}

bool AudioSource::is_playing() const {
  if (owns_channel()) return Mix_Playing(channel_) != 0;
  return headless_playing_;
}

double AudioSource::position() const {
  if (owns_channel()) {
    if (!Mix_Playing(channel_)) return 0.0;
    return audio_detail::channel_slot(channel_).pos.load() / AudioDevice::sample_rate();
  }
  return headless_playing_ ? headless_pos_ : 0.0;
}

void AudioSource::set_volume(float volume) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (owns_channel()) Mix_Volume(channel_, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

void AudioSource::set_loop(bool loop) {
  loop_ = loop;
}

void AudioSource::set_pitch(float pitch) {
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
  if (owns_channel()) audio_detail::channel_slot(channel_).pitch.store(pitch_);
}

void AudioSource::headless_advance(double seconds) {
  if (!headless_playing_ || !clip_) return;
  double len = clip_->duration();
  if (loop_) {
    headless_pos_ = std::fmod(headless_pos_ + seconds * pitch_, len);
  } else {
    headless_pos_ += seconds;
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
}

}  // namespace eng
