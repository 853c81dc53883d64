#pragma once
// A stronger pull than the world's gravity on one body, whatever its mass.
#include "engine/physics/physics_components.h"
#include "engine/scene/fwd.h"

namespace hv {

class CustomGravity : public eng::Component {
 public:
  static float globalGravity;
  float gravityScale = 5.0f;

  void on_enable() override;
  void on_fixed_step() override;
  static void describe(eng::TypeBuilder<CustomGravity>& t);

 private:
  eng::Ref<eng::RigidBody> body_;
};

}  // namespace hv
