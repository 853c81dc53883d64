/*
 * Deactivates each object listed in pop_ups when the component wakes, skipping references that
 * resolve to no object.
 */
#include "core/pop_up_load.h"

#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void PopUpLoad::on_wake() {
  for (const eng::ObjRef& r : pop_ups)
    if (eng::Object* o = r.get()) o->set_active(false);
}

void PopUpLoad::describe(eng::TypeBuilder<PopUpLoad>& t) {
  t.field("pop_ups", &PopUpLoad::pop_ups);
}
ENG_COMPONENT(PopUpLoad);

}  // namespace hv
