/*
 * Switches off the body's normal gravity when enabled and applies its own pull in each fixed step.
 * The base value is shared by all instances, the scale belongs to one.
 */
#include "road/custom_gravity.h"

#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

float CustomGravity::globalGravity = -9.81f;

void CustomGravity::on_enable() {
  eng::RigidBody* rb = object().get<eng::RigidBody>();
  body_ = rb;
  if (rb) rb->set_use_gravity(false);
}

void CustomGravity::on_fixed_step() {
  // At the default scale the pull is -9.81 * 5 = -49.05. Without a body nothing happens.
  if (eng::RigidBody* rb = body_.get())
    rb->add_force(glm::vec3(0.0f, globalGravity * gravityScale, 0.0f),
                  eng::ForceMode::acceleration);
}

void CustomGravity::describe(eng::TypeBuilder<CustomGravity>& t) {
  t.shared("globalGravity", &CustomGravity::globalGravity)
      .field("gravityScale", &CustomGravity::gravityScale);
}
ENG_COMPONENT(CustomGravity);

}  // namespace hv
