#pragma once
// Grows an object to half size when it becomes visible and shrinks it away when not.
#include "engine/scene/fwd.h"

namespace hv {

class ButtonVisibleAnim : public eng::Component {
 public:
  void on_became_visible() override;
  void on_became_invisible() override;
  static void describe(eng::TypeBuilder<ButtonVisibleAnim>& t);
};

}  // namespace hv
