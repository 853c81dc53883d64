#include "road/finish.h"

#include "core/ports.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/wheel_vehicle.h"

namespace hv {

void Finish::on_contact_begin(const eng::ContactInfo& c) {
  if (c.tag != "Player_col") return;
  WheelVehicle::brake = 1;
  // The run is over: the truck comes to a stop and stays there behind the popup.
  if (WheelVehicle* v = vehicle_of(world().get(c.other))) v->parked = true;
  if (eng::Object* o = win_pop_up.get()) o->set_active(true);
  tutorial_events().finish_reached();
}

void Finish::describe(eng::TypeBuilder<Finish>& t) {
  t.field("win_pop_up", &Finish::win_pop_up).no_steps();
}
ENG_COMPONENT(Finish);

}  // namespace hv
