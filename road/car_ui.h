#pragma once
// The four on-screen driving buttons, bound to their press and release events, and the
// button that puts a stuck or overturned truck back at the start of the road.
#include "engine/scene/fwd.h"

namespace hv {

class CarUI : public eng::Component {
 public:
  void But_Gaz(bool tap);
  void But_Brake(bool tap);
  void But_Left(bool tap);
  void But_Right(bool tap);
  // Free: the truck goes back to where it started, with only the crates still on its bed.
  // Nothing once the run is over (parked at the finish or crashed).
  void But_Reset();

  // Arrows, WASD and a game controller press and release the same four buttons, as a
  // desktop player expects; called once a frame by the player's truck.
  static void read_keys();
  static void describe(eng::TypeBuilder<CarUI>& t);
};

}  // namespace hv
