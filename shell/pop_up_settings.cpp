/*
 * Opens and closes the settings window, and with it holds the game's time and the camera's
 * scrolling. Opening refreshes the switches and texts, starts the motion and stops time after a
 * delay; closing restores time and hides the overlay after a delay. Both delayed steps check open_
 * and generation_, so a step left over from an earlier opening or closing does nothing.
 */
#include "shell/pop_up_settings.h"

#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/pop_up_tween.h"
#include "core/scene_change.h"
#include "core/shown_text.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "town/camera_pan.h"

namespace hv {

void PopUpSettings::refill_header() {
  if (eng::Text* t = t_header.get())
    if (const Localisation* loc = game_component<Localisation>()) t->set(loc->curr_settings);
}

void PopUpSettings::stop_motion() {
  // A closing motion still running would hide the panel of the new opening when it ends.
  eng::Tweens& tweens = world().tweens();
  if (eng::Object* o = ui_pop_up.get()) tweens.clear_for(o->id());
  if (eng::Object* o = ui_fade_popup.object()) tweens.clear_for(o->id());
}

void PopUpSettings::Load() {
  // Passing the stored language through But_Lang sets the two toggles and refreshes the texts in
  // one go.
  But_Lang(eng::prefs().get_string("lang"));
  show_switches();
}

void PopUpSettings::show_switches() {
  show(toggle_sound, sound_on());
  show(toggle_music, music_on());
}

void PopUpSettings::But_Sound() {
  set_sound_on(!sound_on());
  show_switches();
}

void PopUpSettings::But_Music() {
  // Flips the stored state first, then show_switches reads it back, so the toggle shows what was
  // really kept.
  set_music_on(!music_on());
  show_switches();
}

void PopUpSettings::PopUp_Open() {
  Load();
  refill_header();
  eng::Object* panel = ui_pop_up.get();
  eng::Object* overlay = ui_fade_popup.object();
  stop_motion();
  if (overlay) overlay->set_active(true);
  if (panel) panel->set_active(true);
  if (PopUpTween* tween = game_component<PopUpTween>()) tween->PopUp_Open(panel, overlay);
  CameraPan::scroll_accept = false;
  open_ = true;
  // Each opening and closing takes a new number. Open, close and open again quickly gives 1, 2 and
  // 3: the first pause wakes with 1, finds 3 and leaves time alone, though the window is open.
  start_sequence(pause_after(++generation_));
}

eng::Sequence PopUpSettings::pause_after(uint32_t opening) {
  co_await eng::wait_seconds(kPauseDelay);
  // Closed in the meantime, or closed and opened again: this opening no longer decides.
  if (open_ && generation_ == opening) world().time().set_scale(0.0f);
}

void PopUpSettings::PopUp_Closed() {
  // Time runs again before the closing motion and the overlay's delay are started, so neither
  // begins in a stopped game.
  world().time().set_scale(1.0f);
  eng::Object* panel = ui_pop_up.get();
  stop_motion();
  if (PopUpTween* tween = game_component<PopUpTween>())
    tween->PopUp_Closed(panel, ui_fade_popup.object(), panel);
  else if (panel)
    panel->set_active(false);
  CameraPan::scroll_accept = true;
  open_ = false;
  start_sequence(hide_overlay_after(++generation_));
}

eng::Sequence PopUpSettings::hide_overlay_after(uint32_t closing) {
  co_await eng::wait_seconds(kOverlayDelay);
  // Opened again within the closing motion: the new opening keeps its overlay.
  if (!open_ && generation_ == closing)
    if (eng::Object* o = ui_fade_popup.object()) o->set_active(false);
}

// A code other than "rus" or "eng" leaves the toggles and the stored value as they are, but
// ChangeLang and the header refresh still run.
void PopUpSettings::But_Lang(std::string s) {
  eng::PrefStore& p = eng::prefs();
  if (s == "rus") {
    show(toggle_eng, false);
    show(toggle_rus, true);
    p.set_string("lang", "rus");
  } else if (s == "eng") {
    show(toggle_eng, true);
    show(toggle_rus, false);
    p.set_string("lang", "eng");
  }
  if (Localisation* loc = game_component<Localisation>()) loc->ChangeLang();
  refill_header();
}

void PopUpSettings::But_Map() {
  world().time().set_scale(1.0f);
  // Leaving the scene does not raise generation_, so this flag is what keeps a pause still waiting
  // from stopping time after the scale was restored.
  open_ = false;
  change_scene(scene_back_name, pop_up_loading.get());
}

void PopUpSettings::on_destroy() {
  // A scene that goes while the window holds time still must not leave the game frozen.
  if (open_) world().time().set_scale(1.0f);
}

void PopUpSettings::describe(eng::TypeBuilder<PopUpSettings>& t) {
  t.field("ui_pop_up", &PopUpSettings::ui_pop_up)
      .field("ui_fade_popup", &PopUpSettings::ui_fade_popup)
      .field("toggle_rus", &PopUpSettings::toggle_rus)
      .field("toggle_eng", &PopUpSettings::toggle_eng)
      .field("toggle_sound", &PopUpSettings::toggle_sound)
      .field("toggle_music", &PopUpSettings::toggle_music)
      .field("t_header", &PopUpSettings::t_header)
      .field("scene_back_name", &PopUpSettings::scene_back_name)
      .field("pop_up_loading", &PopUpSettings::pop_up_loading)
      .op("PopUp_Open", &PopUpSettings::PopUp_Open)
      .op("PopUp_Closed", &PopUpSettings::PopUp_Closed)
      .op("But_Lang", &PopUpSettings::But_Lang)
      .op("But_Map", &PopUpSettings::But_Map)
      .op("But_Sound", &PopUpSettings::But_Sound)
      .op("But_Music", &PopUpSettings::But_Music)
      .op("Load", &PopUpSettings::Load);
}
ENG_COMPONENT(PopUpSettings);

}  // namespace hv
