/*
 * Mixes the game's one-shot effects and its music, with the shared state in one process-wide
 * State. play_sound hands clips to a ring of voices, while music uses two slots so that a new
 * track can fade in as the old one fades out. The music calls and switches mostly set targets;
 * update_game_audio, called each frame by GameAudio, moves the fades, the duck and the gate
 * towards them and writes the music volumes. LoopVoice stands apart: its owner drives it through
 * follow, and it takes just effects_gain from the shared state.
 */
#include "core/game_audio.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/audio/audio_library.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

namespace hv {
namespace {

constexpr size_t kEffectVoices = 8;
constexpr float kMusicVolume = 0.4f;
constexpr float kDuckedTo = 0.3f;    // the music's share while a sting plays
constexpr float kDuckDown = 0.08f;   // seconds to duck
constexpr float kDuckUp = 0.6f;      // seconds to come back
constexpr float kMusicFade = 0.8f;   // seconds for a track to come in or go
constexpr float kSwitchFade = 0.3f;  // the music switch and the application's pause
constexpr float kLoopRamp = 0.08f;   // seconds for a looping effect to reach its level

// One of the two music slots. An empty clip means the slot is free; `going` marks a track on its
// way out, which update_game_audio stops and clears once its fade reaches 0.
struct Music {
  eng::AudioSource source;
  std::string clip;
  float fade = 0.0f;  // 0..1 of this track's own fade
  bool going = false;
};

struct State {
  bool switches_read = false;
  bool sound = true, music = true;
  bool away = false;  // the application is in the background
  std::array<eng::AudioSource, kEffectVoices> effects;
  size_t next_effect = 0;
  std::array<Music, 2> tracks;  // the one playing and the one fading out
  size_t current = 0;
  std::string wanted;  // the track the scene asks for, heard when the switch is on
  // duck_left is the seconds a sting still holds the music down, duck the level that follows from
  // it, and gate closes for the music switch and for the pause.
  float duck_left = 0.0f, duck = 1.0f, gate = 1.0f;
};

State& state() {
  static auto* s = new State;  // sources outlive every scene and the exit's static teardown
  return *s;
}

void read_switches() {
  State& s = state();
  if (s.switches_read) return;
  eng::PrefStore& p = eng::prefs();
  // A switch stored with another type counts as absent, so as on. The gate jumps to its end value
  // here, so the first frames have no switch fade.
  s.sound = !p.has(kSoundSwitchKey, eng::PrefType::Int) || p.get_int(kSoundSwitchKey) != 0;
  s.music = !p.has(kMusicSwitchKey, eng::PrefType::Int) || p.get_int(kMusicSwitchKey) != 0;
  s.gate = s.music ? 1.0f : 0.0f;
  s.switches_read = true;
}

// `ramp` is the time for a full move from 0 to 1. Ducking from 1 towards 0.3 with a ramp of 0.08,
// a 0.016 s frame gives a step of 0.2: 0.8, 0.6, 0.4, then held at 0.3.
float approach(float from, float to, float seconds, float ramp) {
  if (ramp <= 0) return to;
  float step = seconds / ramp;
  return from < to ? std::min(to, from + step) : std::max(to, from - step);
}

bool held_by_time_scale() {
  eng::World* w = eng::World::current();
  return w && w->time().scale() <= 0.0f;
}

void start_track(const std::string& clip) {
  State& s = state();
  Music& old = s.tracks[s.current];
  // The old track keeps its slot to fade out in; the other slot is taken, which cuts off a track
  // still fading there.
  if (!old.clip.empty()) old.going = true;
  s.current = 1 - s.current;
  Music& m = s.tracks[s.current];
  m.source.stop();
  m.clip = clip;
  m.fade = 0.0f;
  m.going = false;
  if (auto c = eng::audio_clip(clip)) {
    m.source.set_clip(std::move(c));
    m.source.set_loop(true);
    m.source.set_volume(0.0f);
    m.source.play();
  } else {
    m.clip.clear();
  }
}

void set_track_volumes() {
  State& s = state();
  for (Music& m : s.tracks) {
    float v = kMusicVolume * m.fade * s.duck * s.gate;
    if (std::fabs(m.source.volume() - v) > 1e-4f) m.source.set_volume(v);
  }
}

}  // namespace

bool sound_on() {
  read_switches();
  return state().sound;
}

bool music_on() {
  read_switches();
  return state().music;
}

void set_sound_on(bool on) {
  read_switches();
  state().sound = on;
  eng::prefs().set_int(kSoundSwitchKey, on ? 1 : 0);
  if (!on)
    for (eng::AudioSource& e : state().effects) e.stop();
}

void set_music_on(bool on) {
  read_switches();
  State& s = state();
  // Switching off does not stop the track: the gate fades it to silence while it runs on, and
  // opens again on the same loop.
  s.music = on;
  eng::prefs().set_int(kMusicSwitchKey, on ? 1 : 0);
  // The scene's track starts when the switch goes on (it fades in through the gate).
  if (on && !s.wanted.empty() && s.tracks[s.current].clip != s.wanted) start_track(s.wanted);
}

void play_sound(std::string_view clip, float volume, float pitch) {
  if (!sound_on()) return;
  auto c = eng::audio_clip(clip);
  if (!c) return;
  State& s = state();
  // A free voice, or the one that started longest ago.
  size_t pick = s.next_effect;
  // With next_effect at 6, voices 6 and 7 busy and 0 free, the pick is 0 and next_effect becomes
  // 1. With all eight busy, voice 6 is reused and next_effect becomes 7.
  for (size_t k = 0; k < kEffectVoices; ++k) {
    size_t i = (s.next_effect + k) % kEffectVoices;
    if (!s.effects[i].is_playing()) {
      pick = i;
      break;
    }
  }
  s.next_effect = (pick + 1) % kEffectVoices;
  eng::AudioSource& src = s.effects[pick];
  src.set_clip(std::move(c));
  src.set_loop(false);
  src.set_volume(volume);
  src.set_pitch(pitch);
  src.play();
}

void play_sting(std::string_view clip, float volume) {
  if (!sound_on()) return;
  play_sound(clip, volume);
  // The longer hold wins, so a short sting does not end a long one's ducking early.
  if (auto c = eng::audio_clip(clip))
    state().duck_left = std::max(state().duck_left, static_cast<float>(c->duration()));
}

void play_music(std::string_view clip) {
  read_switches();
  State& s = state();
  s.wanted.assign(clip);
  Music& cur = s.tracks[s.current];
  // A loop already fading out does not count as going on: with the music on, it is started afresh
  // in the other slot.
  if (cur.clip == s.wanted && !cur.going) return;  // the same loop goes on
  if (s.wanted.empty()) {
    if (!cur.clip.empty()) cur.going = true;
    return;
  }
  if (!s.music) {
    // Nothing starts with the music off; what played fades out.
    if (!cur.clip.empty()) cur.going = true;
    return;
  }
  start_track(s.wanted);
}

const std::string& music_playing() {
  State& s = state();
  static const std::string kNone;
  const Music& m = s.tracks[s.current];
  return m.going ? kNone : m.clip;
}

float music_level() {
  State& s = state();
  const Music& m = s.tracks[s.current];
  // Leaves out kMusicVolume, so a fully faded-in track reads 1, not 0.4.
  return m.going || m.clip.empty() ? 0.0f : m.fade * s.duck * s.gate;
}

void update_game_audio(float seconds) {
  if (!(seconds > 0)) return;
  read_switches();
  State& s = state();
  s.duck_left = std::max(0.0f, s.duck_left - seconds);
  float duck_to = s.duck_left > 0 ? kDuckedTo : 1.0f;
  s.duck = approach(s.duck, duck_to, seconds, duck_to < s.duck ? kDuckDown : kDuckUp);
  s.gate = approach(s.gate, s.music && !s.away ? 1.0f : 0.0f, seconds, kSwitchFade);
  for (Music& m : s.tracks) {
    if (m.clip.empty()) continue;
    m.fade = approach(m.fade, m.going ? 0.0f : 1.0f, seconds, kMusicFade);
    if (m.going && m.fade <= 0.0f) {
      m.source.stop();
      m.clip.clear();
      m.going = false;
    }
  }
  set_track_volumes();
}

float effects_gain() {
  if (!sound_on() || state().away || held_by_time_scale()) return 0.0f;
  return 1.0f;
}

void reset_game_audio() {
  State& s = state();
  for (eng::AudioSource& e : s.effects) e.stop();
  for (Music& m : s.tracks) {
    m.source.stop();
    m.clip.clear();
    m.fade = 0.0f;
    m.going = false;
  }
  s.wanted.clear();
  s.duck_left = 0.0f;
  s.duck = 1.0f;
  s.away = false;
  s.switches_read = false;
}

// ---- components ----------------------------------------------------------------------

void GameAudio::on_frame() {
  update_game_audio(world().time().unscaled_delta());
}

void GameAudio::on_app_pause(bool paused) {
  // The music fades through the gate over the next updates, while the one-shots are cut at once.
  state().away = paused;
  if (paused)
    for (eng::AudioSource& e : state().effects) e.stop();
}

void GameAudio::describe(eng::TypeBuilder<GameAudio>& t) {}
ENG_COMPONENT(GameAudio);

void SceneMusic::on_start() {
  play_music(track);
}

void SceneMusic::describe(eng::TypeBuilder<SceneMusic>& t) {
  t.field("track", &SceneMusic::track);
}
ENG_COMPONENT(SceneMusic);

// ---- looping effects -------------------------------------------------------------------

void LoopVoice::set_clip(std::string_view clip) {
  if (clip_ == clip) return;
  clip_.assign(clip);
  source_.set_clip(eng::audio_clip(clip_));
  source_.set_loop(true);
  level_ = 0.0f;
}

void LoopVoice::follow(float level, float pitch, float seconds) {
  // A level that is not finite counts as silence; clamp alone would let a NaN through.
  float target = std::clamp(std::isfinite(level) ? level : 0.0f, 0.0f, 1.0f) * effects_gain();
  level_ = approach(level_, target, std::max(seconds, 0.0f), kLoopRamp);
  if (level_ > 0.0f && !source_.is_playing() && source_.clip()) {
    // Started at 0 so that nothing is heard at an old volume before the level is set below.
    source_.set_volume(0.0f);
    source_.play();
  }
  if (!source_.is_playing()) return;
  source_.set_pitch(pitch);
  source_.set_volume(level_);
  if (level_ <= 0.0f && target <= 0.0f) source_.stop();  // quiet by now: no click
}

void LoopVoice::stop() {
  source_.stop();
  level_ = 0.0f;
}

}  // namespace hv
