/*
 * Compares the shared controls of WheelVehicle with the state last shown and, when its own pedal
 * flips, changes the button's pressed look and scale.
 */
#include "road/pedal_look.h"

#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/time/tween.h"
#include "engine/ui/widgets.h"
#include "road/wheel_vehicle.h"

namespace hv {

bool PedalLook::held(const std::string& pedal) {
  if (pedal == "gaz") return WheelVehicle::gaz > 0.0f;
  if (pedal == "brake") return WheelVehicle::brake > 0.0f;
  // Left and right read the sign of one value, so they cannot both be held; at 0 neither is.
  if (pedal == "left") return WheelVehicle::steer < 0.0f;
  if (pedal == "right") return WheelVehicle::steer > 0.0f;
  return false;
}

void PedalLook::on_frame() {
  const bool now = held(pedal);
  if (now == shown_) return;
  shown_ = now;
  if (eng::Button* b = object().get<eng::Button>()) b->shows_pressed = now;
  // The same give as a pressed button's.
  eng::tween_scale(object(), now ? glm::vec3(0.9f, 0.9f, 1.0f) : glm::vec3(1.0f), 0.12f);
}

void PedalLook::describe(eng::TypeBuilder<PedalLook>& t) {
  t.field("pedal", &PedalLook::pedal);
}
ENG_COMPONENT(PedalLook);

}  // namespace hv
