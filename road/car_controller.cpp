/*
 * Refreshes the truck's floating panel each frame from the shared vehicle and cargo state. The HUD
 * objects are looked up by name at start and again on Restart, so renaming one in the scene leaves
 * its part of the panel untouched. The last shown numbers are kept to avoid rebuilding equal
 * texts.
 */
#include "road/car_controller.h"

#include <cmath>
#include <cstdlib>

#include "core/cargo_controller.h"
#include "core/resource_catalogue.h"
#include "engine/platform/log.h"
#include "engine/platform/numbers.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/car_camera_follow.h"
#include "road/wheel_vehicle.h"

namespace hv {

std::string speed_text(float km_h) {
  // The cut comes before the sign is dropped: -42.7 gives 42, and -0.9 gives 0.
  const long long whole = std::llabs(eng::whole_of<long long>(km_h));
  return std::to_string(whole) + "km/h";
}

namespace {
template <class T>
T* component_of(const char* name) {
  eng::Object* o = eng::world().find(name);
  return o ? o->get<T>() : nullptr;
}
}  // namespace

void CarController::find_hud() {
  t_speed = component_of<eng::Text>("car_t_speed");
  t_cargo = component_of<eng::Text>("car_t_cargo");
  car_canvas = component_of<eng::Canvas>("car_canvas");
  cam = component_of<eng::CameraView>("Main Camera");
  res_img = component_of<eng::Image>("res_img");
  // Neither number is shown as -1, so the next frame writes both texts afresh into the objects
  // just found.
  shown_speed_ = shown_cargo_ = -1;
}

void CarController::take_crash_popup() {
  // The instance on "Level Controller" holds the popup and others copy its reference. Without that
  // object the present reference stays.
  if (auto* level = component_of<CarController>("Level Controller")) ui_crash = level->ui_crash;
}

void CarController::on_start() {
  find_hud();
  player = world().find_with_tag("Player");
  take_crash_popup();
  if (eng::Object* crash = ui_crash.get()) crash->set_active(false);
}

void CarController::Restart() {
  eng::log("Restart_CarController");
  find_hud();
  take_crash_popup();
  if (auto* follow = component_of<CarCameraFollow>("Main Camera")) follow->Restart();
}

void CarController::on_frame() {
  eng::Object* truck = player.get();
  if (!truck) return;
  // The truck moves off: the paid crates are on their way, no longer to be paid back.
  if (WheelVehicle::gaz > 0) CargoController::delivery_under_way();
  if (eng::Text* t = t_speed.get())
    if (WheelVehicle* v = vehicle_of(truck)) {
      const int whole = std::abs(eng::whole_of<int>(v->speed));
      // Compares whole numbers, so going from 42.1 to 42.8 changes nothing. An empty text is
      // filled even when the number is the same.
      if (whole != shown_speed_ || t->text.empty()) {
        t->set(speed_text(v->speed));
        shown_speed_ = whole;
      }
    }
  if (eng::Canvas* canvas = car_canvas.get())
    if (eng::CameraView* c = cam.get()) canvas->object().look_at(c->object().world_position());
  if (eng::Text* t = t_cargo.get())
    if (CargoController::curr_res_count != shown_cargo_ || t->text.empty()) {
      t->set(std::to_string(CargoController::curr_res_count));
      shown_cargo_ = CargoController::curr_res_count;
    }
  const int index = resource_index_of(CargoController::load_res_name);
  // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
  // An index outside the list keeps the former icon.
  if (eng::Image* img = res_img.get();
      img && index >= 0 && static_cast<size_t>(index) < spr_res.size())
    img->sprite = spr_res[static_cast<size_t>(index)];
}

void CarController::describe(eng::TypeBuilder<CarController>& t) {
  t.field("cam", &CarController::cam)
      .field("car_canvas", &CarController::car_canvas)
      .field("res_img", &CarController::res_img)
      .field("t_speed", &CarController::t_speed)
      .field("t_cargo", &CarController::t_cargo)
      .field("player", &CarController::player)
      .field("ui_crash", &CarController::ui_crash)
      .field("spr_res", &CarController::spr_res)
      .op("Restart", &CarController::Restart);
}
ENG_COMPONENT(CarController);

}  // namespace hv
