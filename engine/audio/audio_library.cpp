#include "engine/audio/audio_library.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

#include "engine/platform/log.h"

namespace eng {
namespace {

struct Library {
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
  std::set<std::string, std::less<>> reported_missing;
  std::function<void()> pending;
};

Library& library() {
  static Library* lib = new Library;  // kept to the end: sources in other statics hold its clips
  // Clips being made are there before anyone reads or adds one.
  if (lib->pending) std::exchange(lib->pending, nullptr)();
  return *lib;
}

}  // namespace

std::shared_ptr<AudioClip> audio_clip(std::string_view name) {
  Library& lib = library();
  auto it = lib.clips.find(name);
  if (it != lib.clips.end()) return it->second;
  if (lib.reported_missing.emplace(name).second)
    log("audio: no clip named \"" + std::string(name) + "\"");
  return nullptr;
}

void register_audio_clip(std::shared_ptr<AudioClip> clip) {
  if (!clip) return;
  Library& lib = library();
  lib.reported_missing.erase(clip->name());
  lib.clips[clip->name()] = std::move(clip);
}

void register_clips_later(std::function<void()> finish) {
  Library& lib = library();  // (finishes the last ones)
  lib.pending = std::move(finish);
}

std::vector<std::string> audio_clip_names() {
  std::vector<std::string> names;
  for (const auto& [name, clip] : library().clips) names.push_back(name);
  return names;
}

}  // namespace eng
