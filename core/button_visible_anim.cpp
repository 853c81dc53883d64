/*
 * Runs an object's scale between zero and half size over 0.35 seconds; both handlers first set the
 * starting scale outright, so whatever size the object had before doesn't matter.
 */
#include "core/button_visible_anim.h"

#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void ButtonVisibleAnim::on_became_visible() {
  object().set_local_scale({0, 0, 0});
  eng::tween_scale(object(), {0.5f, 0.5f, 0.5f}, 0.35f);
  eng::log("Visible");
}

void ButtonVisibleAnim::on_became_invisible() {
  object().set_local_scale({0.5f, 0.5f, 0.5f});
  eng::tween_scale(object(), {0, 0, 0}, 0.35f);
  eng::log("InVisible");
}

void ButtonVisibleAnim::describe(eng::TypeBuilder<ButtonVisibleAnim>& t) {}
ENG_COMPONENT(ButtonVisibleAnim);

}  // namespace hv
