#include "road/finish.h"

#include "engine/store/pref_store.h"
#include "road/wheel_vehicle.h"
#include "town/town_support.h"

namespace hv {

void Finish::on_contact_begin(const eng::ContactInfo& c) {
  if (c.tag != "Player_col") return;
  WheelVehicle::brake = 1;
  if (eng::Object* o = win_pop_up.get()) o->set_active(true);
  if (eng::prefs().get_int("tutorial_stage") == 9)
    call_operation(world().find("Tutorial"), "TutorialController", "Block_10");
}

void Finish::describe(eng::TypeBuilder<Finish>& t) {
  t.field("win_pop_up", &Finish::win_pop_up).no_steps();
}
ENG_COMPONENT(Finish);

}  // namespace hv
