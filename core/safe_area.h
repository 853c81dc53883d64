#pragma once
// Fits its rectangle to the screen's safe area (clear of notches), once, when created.
#include "engine/scene/fwd.h"

namespace hv {

class SafeArea : public eng::Component {
 public:
  void on_wake() override;
  static void describe(eng::TypeBuilder<SafeArea>& t);
};

}  // namespace hv
