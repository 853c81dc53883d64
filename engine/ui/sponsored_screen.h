#pragma once
// The screen of a rewarded video: a full-screen overlay with a countdown and a close
// button, shown while the video service plays. It also hands the service its frame time,
// so that video events reach the game between frames, on the main thread.
#include "engine/scene/world.h"

namespace eng {

class SponsoredScreen : public Service {
 public:
  void input_phase(World& w) override;
  void scene_unloaded(World& w) override {}

 private:
  void build(World& w);
  ObjRef root_, countdown_;
};

}  // namespace eng
