#pragma once
// The title screen over the start scene: the title and the truck drop in, the play
// button rises, and pressing play sends them out and hands over to the tutorial (a new
// player) or to the offline income window (a player who finished the tutorial).
#include <glm/vec3.hpp>
#include <string>

#include "engine/scene/fwd.h"
#include "engine/time/tween.h"
#include "engine/ui/widgets.h"

namespace hv {

class IntroController : public eng::Component {
 public:
  static constexpr glm::vec3 kTitleHidden{158.6f, 450.0f, 0.0f};
  static constexpr glm::vec3 kTitleShown{158.6f, 31.79999f, 0.0f};
  static constexpr glm::vec3 kTruckHidden{-145.0466f, 450.0f, 0.0f};
  static constexpr glm::vec3 kTruckShown{-145.0466f, 31.79999f, 0.0f};
  static constexpr glm::vec3 kPlayHidden{0.0f, -350.0f, 0.0f};
  static constexpr glm::vec3 kPlayShown{0.0f, -140.6f, 0.0f};
  static constexpr float kEnterSeconds = 1.5f;
  static constexpr float kExitSeconds = 1.0f;
  static constexpr float kFadeShown = 0.7f;

  eng::ObjRef intro;
  eng::Ref<eng::Image> fade;
  eng::ObjRef img_title;
  eng::ObjRef img_truck;
  eng::ObjRef img_play;
  eng::ObjRef but_play;
  eng::Ref<eng::Text> t_play;
  // Easing curves by name ("outBack", "inOutExpo", ...; see eng::ease_from_name).
  std::string ease_enter = "outQuad";
  std::string ease_exit = "outQuad";
  // The offline income window; when unset, the scene's OfflineGross window.
  eng::ObjRef popUp_offline_gross;
  eng::ObjRef popUp_offline_gross_image;
  eng::Ref<eng::Image> popUp_offline_gross_fade;
  // The object that carries the TutorialController; when unset, "Tutorial".
  eng::ObjRef tutorial_obj;

  void Start_Intro();
  void But_Play();
  // The title screen is up: started and not yet handed over to the game.
  bool showing() const;

  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<IntroController>& t);

 private:
  void hand_over();
  void open_offline_gross();
  void slide(const eng::ObjRef& piece, const glm::vec3& to, float seconds, eng::Ease curve);
  bool handed_over_ = false;
};

}  // namespace hv
