/*
 * Finds the town's camera by object name on each call, and reads a template's root position
 * straight from its JSON data.
 */
#include "town/town_support.h"

#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/scene/world.h"

namespace hv {

eng::CameraView* main_camera_view() {
  eng::Object* o = eng::world().find("Main Camera");
  return o ? o->get<eng::CameraView>() : nullptr;
}

glm::vec3 template_position(const std::string& name, glm::vec3 otherwise) {
  std::string err;
  auto j = eng::data_json("templates/" + name + ".json", &err);
  if (!j || !j->contains("position")) return otherwise;
  const eng::Json& p = (*j)["position"];
  // Anything but exactly three numbers is refused whole, so the caller gets its fallback rather
  // than a partly read position.
  if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number())
    return glm::vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
  return otherwise;
}

}  // namespace hv
