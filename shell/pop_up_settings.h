#pragma once
// The settings window: the language of the texts, a pause of the game while it is open,
// and a way back to a configured scene.
#include <cstdint>
#include <string>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class PopUpSettings : public eng::Component {
 public:
  static constexpr float kPauseDelay = 0.4f;    // the opening motion plays before time stops
  static constexpr float kOverlayDelay = 0.4f;  // the closing motion plays before the overlay goes

  eng::ObjRef ui_pop_up;
  eng::Ref<eng::Image> ui_fade_popup;
  eng::ObjRef toggle_rus, toggle_eng;
  eng::ObjRef toggle_sound, toggle_music;  // marks of the two switches, shown when on
  eng::Ref<eng::Text> t_header;
  std::string scene_back_name = "Map";
  eng::ObjRef pop_up_loading;

  void PopUp_Open();
  void PopUp_Closed();
  void But_Lang(std::string s);
  void But_Map();
  // The sound and music switches: each press turns one over (stored; heard at once).
  void But_Sound();
  void But_Music();
  void Load();

  bool is_open() const { return open_; }

  void on_destroy() override;
  static void describe(eng::TypeBuilder<PopUpSettings>& t);

 private:
  void refill_header();
  void show_switches();
  void stop_motion();
  eng::Sequence pause_after(uint32_t opening);
  eng::Sequence hide_overlay_after(uint32_t closing);
  bool open_ = false;
  // Each opening and closing gets a number, so a late step of an earlier one does nothing.
  uint32_t generation_ = 0;
};

}  // namespace hv
