/*
 * Puts the truck on the road when the scene wakes and again on a restart, then passes it its
 * settings through a delayed sequence. spawn_truck does the placing both times and differs just in
 * the sequence it starts. carCharacteristic raises the change_stats flag, which the truck's own
 * frame step picks up; PeremFill points the HUD and the camera at the new truck and sets its speed
 * and power directly.
 */
#include "road/level_controller.h"

#include "core/car_charasteristic.h"
#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "core/ports.h"
#include "core/reach.h"
#include "core/scene_change.h"
#include "engine/platform/log.h"
#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "engine/ui/widgets.h"
#include "road/car_camera_follow.h"
#include "road/car_controller.h"
#include "road/wheel_vehicle.h"

namespace hv {

namespace {
// Null when either the object or the component is missing, so a caller has one pointer to test or
// pass on.
template <class T>
T* component_of(eng::World& w, const char* name) {
  eng::Object* o = w.find(name);
  return o ? o->get<T>() : nullptr;
}

// The restart is marked first, so that the road scene it loads finds the mark.
[[maybe_unused]] const RewardGrant kRestartReward = register_reward("level_restart", [] {
  // Set here as well as in Restart, so the mark stands even if no LevelController is found to run
  // it.
  eng::prefs().set_int("restart", 1);
  if (auto* level = reach<LevelController>("Level Controller", "reward for a screen that is gone"))
    level->Restart();
});
}  // namespace

void LevelController::spawn_truck(eng::Sequence (LevelController::*then)()) {
  eng::Object* at = spawn_pos.get();
  // With no spawn point, the truck takes this object's own position and rotation.
  const glm::vec3 pos = at ? at->world_position() : object().world_position();
  const glm::quat rot = at ? at->world_rotation() : object().world_rotation();
  bool spawned = false, broken = false;
  for (const eng::TemplateRef& model : car_pref) {
    if (model.name != GameController::active_car_name) continue;
    if (!world().spawn(model, pos, rot)) {
      broken = true;  // its data is damaged (the problems are logged)
      continue;
    }
    spawned = true;
    start_sequence((this->*then)());
  }
  // One good spawn is enough: a damaged model of the same name then does not end the scene.
  if (spawned) return;
  eng::log("LevelController: no truck model named \"" + GameController::active_car_name + "\"");
  // A road with no truck cannot be driven, and nothing on it leads back.
  if (broken) world().leave_scene();
}

void LevelController::on_wake() {
  spawn_truck(&LevelController::carCharacteristic);
}

// Every component of the scene exists by the first start step: the cargo can be loaded.
void LevelController::on_start() {
  if (auto* cargo = game_component<CargoController>()) cargo->Load_Resource();
}

eng::Sequence LevelController::carCharacteristic() {
  co_await eng::wait_seconds(0.2f);
  eng::log("test");
  // The flag is static, so no truck has to be looked up: WheelVehicle::on_frame reads the table
  // and clears it.
  WheelVehicle::change_stats = true;
}

void LevelController::Restart() {
  eng::World& w = world();
  eng::prefs().set_int("restart", 1);
  change_scene_index(w.current_scene_index(), w.find("pop_up_loading"));
  // The tag sits on a part of the truck: the whole truck goes.
  if (eng::Object* tagged = w.find_with_tag("Player")) w.destroy(tagged->root());
  spawn_truck(&LevelController::PeremFill);
  // A result popup may have set the time scale to zero, and the new truck needs time running.
  w.time().set_scale(1.0f);
}

eng::Sequence LevelController::PeremFill() {
  co_await eng::wait_seconds(0.5f);
  eng::World& w = world();
  if (auto* cargo = game_component<CargoController>()) cargo->Load_Resource();
  eng::Object* truck = w.find_with_tag("Player");
  if (auto* cc = component_of<CarController>(w, "Level Controller")) {
    // A lookup that fails stores null in place of the old reference.
    cc->t_speed = component_of<eng::Text>(w, "car_t_speed");
    cc->t_cargo = component_of<eng::Text>(w, "car_t_cargo");
    cc->player = truck;
    cc->car_canvas = component_of<eng::Canvas>(w, "car_canvas");
    cc->cam = component_of<eng::CameraView>(w, "Main Camera");
    cc->res_img = component_of<eng::Image>(w, "res_img");
  }
  if (auto* follow = component_of<CarCameraFollow>(w, "Main Camera")) {
    follow->car = truck;
    const std::string name = truck ? truck->name() : std::string();
    follow->Parameters(name);
    eng::log(name);
  }
  // Found by name here and by tag above: the tag may sit on a part, while this looks for
  // WheelVehicle on the named object itself.
  auto* v = component_of<WheelVehicle>(w, "Player");
  auto* table = game_component<CarCharasteristic>();
  if (v && table) {
    v->max_speed = table->speed_of(GameController::active_car_id);
    v->power = table->power_of(GameController::active_car_id);
  }
}

// An unset spawn_pos is reported although spawn_truck can fall back on this object's placement; an
// empty car_pref leaves nothing to spawn.
void LevelController::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  if (!spawn_pos.id()) problems.emplace_back("spawn_pos", "no placement for the truck");
  if (car_pref.empty()) problems.emplace_back("car_pref", "lists no truck model");
}

void LevelController::describe(eng::TypeBuilder<LevelController>& t) {
  t.field("spawn_pos", &LevelController::spawn_pos)
      .field("car_pref", &LevelController::car_pref)
      .op("Restart", &LevelController::Restart);
}
ENG_COMPONENT(LevelController);

}  // namespace hv
