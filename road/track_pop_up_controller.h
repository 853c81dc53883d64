#pragma once
// Shows one of the two result popups and holds the game (for scenes that bind it).
#include "engine/scene/fwd.h"

namespace hv {

class TrackPopUpController : public eng::Component {
 public:
  eng::ObjRef pop_up_lose;
  eng::ObjRef pop_up_win;

  void PopUpWin();
  void PopUpLose();
  static void describe(eng::TypeBuilder<TrackPopUpController>& t);
};

}  // namespace hv
