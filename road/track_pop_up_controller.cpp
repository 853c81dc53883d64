/*
 * Stops the scene's time and shows the win or the lose popup; the scale stays at zero until other
 * code, such as leave_road_for_town or LevelController::Restart, sets it back to one.
 */
#include "road/track_pop_up_controller.h"

#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void TrackPopUpController::PopUpWin() {
  world().time().set_scale(0.0f);
  if (eng::Object* o = pop_up_win.get()) o->set_active(true);
}

void TrackPopUpController::PopUpLose() {
  world().time().set_scale(0.0f);
  if (eng::Object* o = pop_up_lose.get()) o->set_active(true);
}

void TrackPopUpController::describe(eng::TypeBuilder<TrackPopUpController>& t) {
  t.field("pop_up_lose", &TrackPopUpController::pop_up_lose)
      .field("pop_up_win", &TrackPopUpController::pop_up_win)
      .op("PopUpWin", &TrackPopUpController::PopUpWin)
      .op("PopUpLose", &TrackPopUpController::PopUpLose)
      .no_steps();
}
ENG_COMPONENT(TrackPopUpController);

}  // namespace hv
