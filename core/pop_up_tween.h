#pragma once
// The one motion of every modal window: the panel slides up from below the screen while
// its overlay fades in; closing slides it back down, fades the overlay out, then hides
// the window's container.
#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class PopUpTween : public eng::Component {
 public:
  static constexpr float kHiddenY = -1250.0f;  // local offset that puts a panel below the screen
  static constexpr float kDuration = 0.4f;
  static constexpr float kShownAlpha = 0.55f;

  // The caller has already shown the container, the panel and the overlay.
  void PopUp_Open(eng::Object* gm, eng::Image* fade);
  // canv is hidden once the overlay has faded out.
  void PopUp_Closed(eng::Object* gm, eng::Image* fade, eng::Object* canv);
  // The same with the overlay given as its object (it carries the Image).
  void PopUp_Open(eng::Object* gm, eng::Object* fade);
  void PopUp_Closed(eng::Object* gm, eng::Object* fade, eng::Object* canv);

  static void describe(eng::TypeBuilder<PopUpTween>& t);

 private:
  static void PopUpInActive(eng::ObjRef gm);
  // Registered forms for scene bindings and the driver.
  void op_open(eng::ObjRef gm, eng::ObjRef fade);
  void op_closed(eng::ObjRef gm, eng::ObjRef fade, eng::ObjRef canv);
};

}  // namespace hv
