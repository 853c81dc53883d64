#pragma once
// A button that shrinks a little while pressed, and optionally grows in / shrinks out
// when it becomes visible / invisible.
#include "engine/scene/fwd.h"
#include "engine/time/tween.h"

namespace hv {

class ButtonAnimController : public eng::Component {
 public:
  bool visible_anim = false;

  void on_pointer_press(const eng::PointerInfo&) override;
  void on_pointer_release(const eng::PointerInfo&) override;
  void on_became_visible() override;
  void on_became_invisible() override;
  static void describe(eng::TypeBuilder<ButtonAnimController>& t);

 private:
  eng::Sequence settle();
  eng::TweenHandle release_;
};

}  // namespace hv
