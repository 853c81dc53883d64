#pragma once
// Small helpers of every subsystem's windows.
#include <string>

#include "engine/scene/object.h"

namespace hv {

// The float's general text form: up to seven significant digits, a fraction only when
// the value has one ("60", "1.5", "0.1").
std::string format_general(float v);

// The wallet and counts as the player sees them: the whole part, cut toward zero; from a
// thousand trillion on, three digits and a power of ten ("3.4e38"), since no panel holds
// more and a float has no more; NaN shows "0", an infinite value the float's largest.
std::string format_whole(float v);

// Shows or hides an object that may be missing.
inline void show(const eng::ObjRef& r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}

}  // namespace hv
