#pragma once
// Hides a scene's windows as soon as the scene is built, before anything starts.
#include <vector>

#include "engine/scene/fwd.h"

namespace hv {

class PopUpLoad : public eng::Component {
 public:
  std::vector<eng::ObjRef> pop_ups;

  void on_wake() override;
  static void describe(eng::TypeBuilder<PopUpLoad>& t);
};

}  // namespace hv
