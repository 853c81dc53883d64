#include "road/cargo.h"

#include "core/cargo_controller.h"
#include "core/game_audio.h"
#include "engine/platform/numbers.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/time/tween.h"

namespace hv {

namespace {
constexpr float kVanish = 0.2f;    // seconds to shrink away
constexpr float kPuffLife = 2.0f;  // the puff's particles are gone by then
}  // namespace

void Cargo::on_start() {
  destroy = false;
  body_ = object().get<eng::RigidBody>();
}

void Cargo::on_contact_begin(const eng::ContactInfo& c) {
  if (c.tag != "ground" || destroy) return;
  eng::Object& o = object();
  // A count never goes below zero, however many crates reach the ground.
  if (CargoController::curr_res_count > 0) CargoController::curr_res_count -= 1;
  play_sound("crate_lost");
  for (auto& comp : o.components())
    if (auto* col = dynamic_cast<eng::Collider*>(comp.get())) col->set_enabled(false);
  if (eng::RigidBody* rb = body_ ? body_.get() : o.get<eng::RigidBody>()) rb->set_kinematic(true);
  eng::tween_scale(o, glm::vec3(0.0f), kVanish);
  if (puf)
    if (eng::Object* puff = world().spawn(puf, o.world_position(), o.world_rotation()))
      world().destroy_after(puff, kPuffLife);
  world().destroy_after(&o, kVanish);
  destroy = true;
}

void Cargo::describe(eng::TypeBuilder<Cargo>& t) {
  t.field("destroy", &Cargo::destroy).field("puf", &Cargo::puf);
}
ENG_COMPONENT(Cargo);

}  // namespace hv
