#pragma once
// What the game plays: one-shot effects by clip name, stings that duck the music, the
// music loop of each scene, and the player's two switches (sound, music), stored under keys
// of ours. `GameAudio` on the persistent object moves the fades every frame; `SceneMusic`
// in a scene names the loop that scene plays.
#include <string>
#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/scene/fwd.h"

namespace hv {

// The switches: 1 or 0; absent means on.
inline constexpr const char* kSoundSwitchKey = "settings_sound";
inline constexpr const char* kMusicSwitchKey = "settings_music";

bool sound_on();
bool music_on();
void set_sound_on(bool on);  // stored, and heard at once
void set_music_on(bool on);

// Plays a registered clip once (several may sound at once); nothing with the sound off.
void play_sound(std::string_view clip, float volume = 1.0f, float pitch = 1.0f);
// A sting (a win, a loss, a house built): a one-shot that the music ducks under.
void play_sting(std::string_view clip, float volume = 1.0f);
// The music loop to play: the same one goes on, another one takes over with a fade; empty
// fades the music out.
void play_music(std::string_view clip);
const std::string& music_playing();
// The music's level now (0..1), after its fades, the ducking and its switch.
float music_level();
// Moves the music's fades and the ducking on by real seconds.
void update_game_audio(float seconds);
// What a looping effect of the game (an engine, a skid) should multiply its volume by:
// 0 with the sound off or the game held at a time scale of 0.
float effects_gain();
// Silences everything the game plays and forgets the music (a new game in the process).
void reset_game_audio();

// On the persistent object: moves the audio's fades every frame, on real time (a paused
// game still fades its music), and holds the music while the application is away.
class GameAudio : public eng::Component {
 public:
  void on_frame() override;
  void on_app_pause(bool paused) override;
  static void describe(eng::TypeBuilder<GameAudio>& t);
};

// In a scene: the music loop that plays while the scene runs.
class SceneMusic : public eng::Component {
 public:
  std::string track;  // a clip of the sound library; empty: no music here

  void on_start() override;
  static void describe(eng::TypeBuilder<SceneMusic>& t);
};

// A looping sound that follows a level 0..1 with a short ramp, so it starts and stops
// without a click, and goes quiet with the sound switch and at a time scale of 0.
class LoopVoice {
 public:
  // The clip to loop; the first audible level starts it.
  void set_clip(std::string_view clip);
  // Target loudness and speed; the voice ramps to them over `seconds` of real time.
  void follow(float level, float pitch, float seconds);
  void stop();
  bool playing() const { return source_.is_playing(); }
  float level() const { return level_; }
  const eng::AudioSource& source() const { return source_; }

 private:
  eng::AudioSource source_;
  std::string clip_;
  float level_ = 0.0f;
};

}  // namespace hv
