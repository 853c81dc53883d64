#pragma once
// Small helpers of the shell's windows: calls and lookups by registered type name, so
// that the shell can reach components of subsystems it does not include.
#include <string_view>

#include "engine/scene/world.h"
#include "town/town_support.h"  // call_operation: calls by type name

namespace hv::shell {

// The first component of this registered type in the scene, active or not.
eng::Component* find_any_component(std::string_view type_name);

// An object reference held by a component's field, read through the registry.
eng::Object* ref_field(const eng::Component* c, std::string_view field);

// Shows or hides an object that may be missing.
inline void show(const eng::ObjRef& r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}

}  // namespace hv::shell
