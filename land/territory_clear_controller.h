#pragma once
// Fills the town's one territory popup for the territory that opened it: the time left,
// the clearing progress and the header in the language in force.
#include <cstdint>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class TerritoryClearController : public eng::Component {
 public:
  eng::ObjRef active_territory;
  bool popUpOpen = false;
  int32_t h = 0, m = 0, s = 0;
  eng::Ref<eng::Text> t_pop_up_time;
  eng::Ref<eng::Text> t_header;
  eng::Ref<eng::Image> img_progress_bar;

  void on_frame() override;
  static void describe(eng::TypeBuilder<TerritoryClearController>& t);
};

}  // namespace hv
