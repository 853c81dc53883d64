#pragma once
// Small helpers of every subsystem's windows.
#include <string>

#include "engine/scene/object.h"

namespace hv {

// The float's general text form: up to seven significant digits, a fraction only when
// the value has one ("60", "1.5", "0.1").
std::string format_general(float v);

// Shows or hides an object that may be missing.
inline void show(const eng::ObjRef& r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}

}  // namespace hv
