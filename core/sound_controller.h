#pragma once
// The click sound of a button; scenes bind Button_Sound to the button's clicks.
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/scene/fwd.h"

namespace hv {

class SoundController : public eng::Component {
 public:
  std::string but_sound;  // clip name from the sound library

  void Button_Sound();

  static void describe(eng::TypeBuilder<SoundController>& t);

 private:
  // The engine's sources are plain objects, not components: each controller owns one.
  eng::AudioSource aud;
};

}  // namespace hv
