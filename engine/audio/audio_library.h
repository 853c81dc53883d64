#pragma once
// The game's sounds by name. The built-in ones are synthesised in code on first use,
// so the game makes noise without any sound file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace eng {

class AudioSource;

// Names of the built-in sounds.
inline constexpr std::string_view kClickSound = "click";           // a button press
inline constexpr std::string_view kCrateLostSound = "crate_lost";  // a thud
inline constexpr std::string_view kCoinsSound = "coins";           // a bright rising arpeggio
inline constexpr std::string_view kEngineSound = "engine";         // a seamless loop of engine hum
inline constexpr std::string_view kWhooshSound = "whoosh";         // a popup sliding in
inline constexpr std::string_view kSuccessSound = "success";       // a short jingle

// The clip of that name; nullptr (and one log line) when there is none.
std::shared_ptr<AudioClip> audio_clip(std::string_view name);
// Adds a clip under its own name, replacing any clip of that name; null is ignored.
void register_audio_clip(std::shared_ptr<AudioClip> clip);
// Every registered name, sorted.
std::vector<std::string> audio_clip_names();

// Built-in sounds as raw mono samples at the given rate (what the library registers).
std::vector<float> synth_click(int rate);
std::vector<float> synth_crate_lost(int rate);
std::vector<float> synth_coins(int rate);
std::vector<float> synth_engine(
    int rate);  // exactly one second: whole cycles, so it loops seamlessly
std::vector<float> synth_whoosh(int rate);
std::vector<float> synth_success(int rate);

// Engine sound for a throttle of 0..1 (values outside are clamped).
float engine_pitch_for_throttle(float throttle);
float engine_volume_for_throttle(float throttle);
// Sets an engine source's pitch and volume from the throttle.
void follow_throttle(AudioSource& engine, float throttle);

}  // namespace eng
