#include "core/button_anim_controller.h"

#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/time/sequence.h"

namespace hv {

void ButtonAnimController::on_pointer_press(const eng::PointerInfo&) {
  eng::tween_scale(object(), {0.9f, 0.9f, 1.0f}, 0.25f);
}

void ButtonAnimController::on_pointer_release(const eng::PointerInfo&) {
  release_ = eng::tween_scale(object(), {1, 1, 1}, 0.25f);
  start_sequence(settle());
}

// Looked at once, after the click: a button costs a frame nothing while nobody touches it.
eng::Sequence ButtonAnimController::settle() {
  co_await eng::next_frame();
  // A click that cleared every tween (a shop page) must not leave the button shrunk: the
  // way back starts again.
  if (!release_.running() && object().local_scale() != glm::vec3(1, 1, 1))
    release_ = eng::tween_scale(object(), {1, 1, 1}, 0.25f);
}

void ButtonAnimController::on_became_visible() {
  if (!visible_anim) return;
  object().set_local_scale({0, 0, 0});
  eng::tween_scale(object(), {1, 1, 1}, 0.5f);
}

void ButtonAnimController::on_became_invisible() {
  if (!visible_anim) return;
  object().set_local_scale({1, 1, 1});
  eng::tween_scale(object(), {0, 0, 0}, 0.5f);
}

void ButtonAnimController::describe(eng::TypeBuilder<ButtonAnimController>& t) {
  t.field("visible_anim", &ButtonAnimController::visible_anim);
}
ENG_COMPONENT(ButtonAnimController);

}  // namespace hv
