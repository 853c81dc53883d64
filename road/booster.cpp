/*
 * Sets the shared boost flag when a pad marked for it is touched by the truck's body, then
 * destroys the pad.
 */
#include "road/booster.h"

#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/wheel_vehicle.h"

namespace hv {

void Booster::on_contact_begin(const eng::ContactInfo& c) {
  if (c.tag != "Player_col" || !boost) return;
  WheelVehicle::bust_on = true;
  world().destroy(&object());
}

void Booster::describe(eng::TypeBuilder<Booster>& t) {
  t.field("boost", &Booster::boost).no_steps();
}
ENG_COMPONENT(Booster);

}  // namespace hv
