#pragma once
// Reaching a component through an object the game finds by name, at the moment of use:
// how a subsystem's side of a port finds the component that does the work.
#include <string_view>
#include <typeinfo>

#include "engine/scene/fwd.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

// The component C on the active object `object`; nullptr when the scene has no such
// object or it carries no C. A non-empty `caller` logs that in one line (log_unreached).
template <class C>
C* reach(std::string_view object, std::string_view caller = {}) {
  eng::Object* o = eng::world().find(object);
  C* c = o ? o->get<C>() : nullptr;
  if (!c && !caller.empty()) {
    const eng::ComponentType* t = eng::find_component_type(typeid(C));
    eng::log_unreached(caller, t ? std::string_view(t->name) : std::string_view("component"),
                       object);
  }
  return c;
}

}  // namespace hv
