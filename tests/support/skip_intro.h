#pragma once
// Tests of the town's own rules start without its title screen: hidden before the first
// frame, the intro never starts (the persistent object finds no active "Intro").
#include "engine/scene/world.h"

namespace test {
inline void skip_intro(eng::World& w) {
  if (eng::Object* intro = w.find("Intro")) intro->set_active(false);
}
}  // namespace test
