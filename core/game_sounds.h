#pragma once
// The game's sounds: synthesised from their recipes in data/sounds.json (no sound file)
// and registered with the engine's sound library by name. The truck engine's pitch and
// volume follow the throttle.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/data_problem.h"

namespace eng {
class AudioSource;
}

namespace hv {

// Registers every sound of data/sounds.json (again after a new reading replaces them).
void register_game_sounds();
// What the sound recipes lack, by row and field.
const std::vector<eng::DataProblem>& game_sound_problems();
// The names of the sounds of data/sounds.json, in its order.
std::vector<std::string> game_sound_names();
// One sound's samples at a rate, mono (what is registered); empty for an unknown name.
std::vector<float> synth_sound(std::string_view name, int rate);

// The engine sound for a throttle of 0..1 (values outside are clamped).
float engine_pitch_for_throttle(float throttle);
float engine_volume_for_throttle(float throttle);
// Sets an engine source's pitch and volume from the throttle.
void follow_throttle(eng::AudioSource& engine, float throttle);

}  // namespace hv
