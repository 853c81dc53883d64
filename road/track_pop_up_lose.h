#pragma once
// The lose popup: the crates of the run lost, a restart of the road for a video (also
// the R key), or back to the town.
#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class TrackPopUpLose : public eng::Component {
 public:
  eng::Ref<eng::Image> img_res;
  eng::Ref<eng::Text> t_res_count;
  eng::ObjRef canvas_loaded;

  void But_Restart();
  void But_Close();

  void on_enable() override;
  void on_start() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<TrackPopUpLose>& t);
};

}  // namespace hv
