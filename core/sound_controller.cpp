#include "core/sound_controller.h"

#include "core/game_audio.h"
#include "engine/audio/audio_library.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void SoundController::Button_Sound() {
  if (but_sound.empty() || !sound_on()) return;
  aud.set_clip(eng::audio_clip(but_sound));
  aud.play();  // a click while the sound still plays restarts it
}

void SoundController::describe(eng::TypeBuilder<SoundController>& t) {
  t.field("but_sound", &SoundController::but_sound)
      .op("Button_Sound", &SoundController::Button_Sound);
}
ENG_COMPONENT(SoundController);

}  // namespace hv
