/*
 * Eases the camera's heading and level towards the truck in each fixed step, then places the
 * camera behind the truck and aims it there. Start and Restart both go through bind, which finds
 * the tagged truck and hands its name to Parameters for the camera numbers. The camera's own pose
 * carries the smoothing from one step to the next, so there is no separate stored state except the
 * heading aimed for.
 */
#include "road/car_camera_follow.h"

#include <algorithm>
#include <cmath>

#include "core/content.h"
#include "engine/platform/log.h"
#include "engine/render/scene_views.h"
#include "engine/scene/step_poses.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/wheel_vehicle.h"

namespace hv {

float heading_of(const glm::vec3& f) {
  // A direction straight up or down has no heading, so 0 is returned. Otherwise +z gives 0 and +x
  // gives 90.
  if (f.x == 0 && f.z == 0) return 0.0f;
  return glm::degrees(std::atan2(f.x, f.z));
}

float lerp_angle(float from, float to, float t) {
  // From 350 to 10 the difference is -340, corrected to 20, so half the way gives 360. The result
  // is not wrapped back into one turn, which the rotation built from it does not mind.
  float delta = std::fmod(to - from, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  if (delta < -180.0f) delta += 360.0f;
  return from + delta * std::clamp(t, 0.0f, 1.0f);
}

void CarCameraFollow::Parameters(std::string name) {
  if (name.empty()) return;
  // The truck's row of data/trucks.json, by the name of its tagged object; a truck with
  // no camera there keeps the scene's.
  const TruckInfo* t = truck_by_tagged_name(name);
  if (!t || !t->camera) return;
  distance = t->camera->distance;
  height = t->camera->height;
  rotationDamping = t->camera->rotation_damping;
  heightDamping = t->camera->height_damping;
  zoomRatio = 4;
  defaultFOV = 60;
}

void CarCameraFollow::bind() {
  eng::Object* tagged = world().find_with_tag("Player");
  car = tagged;
  Parameters(tagged ? tagged->name() : std::string());
}

void CarCameraFollow::on_start() {
  bind();
  // It follows in fixed steps: drawn between them, as the truck is.
  if (eng::StepPoses* poses = eng::StepPoses::of(world())) poses->follow(object());
}

void CarCameraFollow::Restart() {
  eng::log("Restart_Camera");
  bind();
}

void CarCameraFollow::on_fixed_step() {
  eng::Object* truck = car.get();
  if (!truck) return;
  const float t = world().time().fixed_delta();
  eng::RigidBody* rb = body_of(truck);
  const glm::vec3 velocity = rb ? rb->velocity() : glm::vec3(0.0f);
  // Backing up keeps the last heading, so the camera does not swing round to the front.
  if (truck->to_local_direction(velocity).z >= -0.5f) rotationVector = heading_of(truck->forward());
  eng::Object& cam = object();
  // The widening is speed times ratio times step length: speed 20, ratio 4 and a step of 0.02 add
  // 1.6 degrees.
  if (auto* view = cam.get<eng::CameraView>())
    view->field_of_view = defaultFOV + glm::length(velocity) * zoomRatio * t;
  const float heading = lerp_angle(heading_of(cam.forward()), rotationVector, rotationDamping * t);
  const glm::vec3 target = truck->world_position();
  const float level = glm::mix(cam.world_position().y, target.y + height,
                               std::clamp(heightDamping * t, 0.0f, 1.0f));
  const glm::vec3 back =
      glm::angleAxis(glm::radians(heading), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
  glm::vec3 p = target - back * distance;
  p.y = level;
  // The position must be set before aiming, since the aim is taken from there. The next step reads
  // this forward direction back as its starting heading.
  cam.set_world_position(p);
  cam.look_at(target);
}

void CarCameraFollow::describe(eng::TypeBuilder<CarCameraFollow>& t) {
  t.field("car", &CarCameraFollow::car)
      .field("distance", &CarCameraFollow::distance)
      .field("height", &CarCameraFollow::height)
      .field("rotationDamping", &CarCameraFollow::rotationDamping)
      .field("heightDamping", &CarCameraFollow::heightDamping)
      .field("zoomRatio", &CarCameraFollow::zoomRatio)
      .field("defaultFOV", &CarCameraFollow::defaultFOV)
      .field("rotationVector", &CarCameraFollow::rotationVector)
      .op("Parameters", &CarCameraFollow::Parameters)
      .op("Restart", &CarCameraFollow::Restart);
}
ENG_COMPONENT(CarCameraFollow);

}  // namespace hv
