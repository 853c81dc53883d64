#pragma once
// Small helpers of the shell's windows: calls and lookups by registered type name, so
// that the shell can reach components of subsystems it does not include.
#include <string_view>

#include "engine/scene/world.h"

namespace hv::shell {

// Calls a public operation by name on a component of an object, as a scene binding
// would. False when the object, component or operation is missing (logged when asked).
bool call_op(eng::Object* o, std::string_view component, std::string_view op,
             const eng::Json& args = eng::Json::array(), bool log_missing = false);

// The first component of this registered type in the scene, active or not.
eng::Component* find_any_component(std::string_view type_name);

// An object reference held by a component's field, read through the registry.
eng::Object* ref_field(const eng::Component* c, std::string_view field);

// Shows or hides an object that may be missing.
inline void show(const eng::ObjRef& r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}

}  // namespace hv::shell
