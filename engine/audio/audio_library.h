#pragma once
// Sound clips by name: whoever has a sound registers it (the game registers its own),
// and players of sounds look it up by that name.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace eng {

// The clip of that name; nullptr (and one log line) when there is none.
std::shared_ptr<AudioClip> audio_clip(std::string_view name);
// Adds a clip under its own name, replacing any clip of that name; null is ignored.
void register_audio_clip(std::shared_ptr<AudioClip> clip);
// Every registered name, sorted.
std::vector<std::string> audio_clip_names();
// Clips still being made (on a worker): `finish` waits for them and registers them. It runs
// once, on the thread that next looks up, registers or lists a clip; a second call finishes
// the first one's clips first.
void register_clips_later(std::function<void()> finish);

}  // namespace eng
