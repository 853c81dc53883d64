/*
 * Shows the crash popup when this trigger touches an object tagged "ground". The popup is borrowed
 * from the level's controller at start and hidden there, so a run begins with it closed.
 */
#include "road/car_death_zone.h"

#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/car_controller.h"

namespace hv {

void CarDeathZone::on_start() {
  if (eng::Object* level = world().find("Level Controller"))
    if (auto* cc = level->get<CarController>()) ui_crash = cc->ui_crash;
  if (eng::Object* crash = ui_crash.get()) crash->set_active(false);
}

void CarDeathZone::on_contact_begin(const eng::ContactInfo& c) {
  if (c.tag != "ground") return;
  if (eng::Object* crash = ui_crash.get()) crash->set_active(true);
}

void CarDeathZone::describe(eng::TypeBuilder<CarDeathZone>& t) {
  t.field("ui_crash", &CarDeathZone::ui_crash);
}
ENG_COMPONENT(CarDeathZone);

}  // namespace hv
