#pragma once
// A crate of the truck's load: touching the ground loses it, once.
#include "engine/physics/physics_components.h"
#include "engine/scene/fwd.h"

namespace hv {

class Cargo : public eng::Component {
 public:
  bool destroy = false;  // already lost: later contacts are not counted
  eng::TemplateRef puf;  // the dust puff left where it vanished

  void on_start() override;
  void on_contact_begin(const eng::ContactInfo& c) override;
  static void describe(eng::TypeBuilder<Cargo>& t);

 private:
  eng::Ref<eng::RigidBody> body_;
};

}  // namespace hv
