#include "town/town_support.h"

#include "engine/scene/world.h"

namespace hv {

eng::CameraView* main_camera_view() {
  eng::Object* o = eng::world().find("Main Camera");
  return o ? o->get<eng::CameraView>() : nullptr;
}

}  // namespace hv
