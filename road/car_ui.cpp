/*
 * Turns screen buttons, keys and a game controller into the static pedal and steering values of
 * WheelVehicle. Both input paths write the same values, and the latest press or release wins.
 * Reset is separate: it acts on the truck object itself.
 */
#include "road/car_ui.h"

#include "engine/input/input_service.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/car_controller.h"
#include "road/wheel_vehicle.h"

namespace hv {

namespace {

// A released steering button undoes only its own way: a thumb that has moved over to the
// other button keeps steering there.
void steer_button(float way, bool tap) {
  // With steer at 1 after the thumb moved right, releasing left gives 1 * -1 = -1, so steering
  // stays. Releasing right gives 1 and centres it.
  if (tap)
    WheelVehicle::steer = way;
  else if (WheelVehicle::steer * way > 0)
    WheelVehicle::steer = 0.0f;
}

}  // namespace

void CarUI::But_Gaz(bool tap) {
  WheelVehicle::gaz = tap ? 1.0f : 0.0f;
}
void CarUI::But_Brake(bool tap) {
  WheelVehicle::brake = tap ? 1.0f : 0.0f;
}
void CarUI::But_Left(bool tap) {
  steer_button(-1.0f, tap);
}
void CarUI::But_Right(bool tap) {
  steer_button(1.0f, tap);
}

void CarUI::But_Reset() {
  eng::Object* o = world().find("Player");
  WheelVehicle* v = o ? o->get<WheelVehicle>() : nullptr;
  // A missing truck and a parked one both end here, before the popup is looked at.
  if (!v || v->parked) return;
  if (auto* level = world().find_component<CarController>())
    if (eng::Object* crash = level->ui_crash.get(); crash && crash->active_in_hierarchy()) return;
  v->ResetPos();
}

// The held states are static, so they are shared by every caller and outlive any one truck.
void CarUI::read_keys() {
  // Only changes press or release a button, so keys and on-screen buttons share the pedals.
  static bool held[4] = {false, false, false, false};
  const eng::InputState& in = eng::input();
  const float stick = in.controller_axis(SDL_CONTROLLER_AXIS_LEFTX);
  const bool now[4] = {
      in.key_held("Up") || in.key_held("W") ||
          in.controller_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f,
      in.key_held("Down") || in.key_held("S") ||
          in.controller_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f,
      in.key_held("Left") || in.key_held("A") || stick < -0.5f,
      in.key_held("Right") || in.key_held("D") || stick > 0.5f,
  };
  for (int i = 0; i < 4; ++i) {
    // Without this skip, an idle keyboard would write zero each frame and cancel a pedal held on
    // screen. The order of the four entries must match the cases below.
    if (now[i] == held[i]) continue;
    held[i] = now[i];
    switch (i) {
      case 0:
        WheelVehicle::gaz = now[i] ? 1.0f : 0.0f;
        break;
      case 1:
        WheelVehicle::brake = now[i] ? 1.0f : 0.0f;
        break;
      case 2:
        steer_button(-1.0f, now[i]);
        break;
      default:
        steer_button(1.0f, now[i]);
        break;
    }
  }
}

void CarUI::describe(eng::TypeBuilder<CarUI>& t) {
  t.op("But_Gaz", &CarUI::But_Gaz)
      .op("But_Brake", &CarUI::But_Brake)
      .op("But_Left", &CarUI::But_Left)
      .op("But_Right", &CarUI::But_Right)
      .op("But_Reset", &CarUI::But_Reset)
      .no_steps();
}
ENG_COMPONENT(CarUI);

}  // namespace hv
