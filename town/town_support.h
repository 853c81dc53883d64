#pragma once
// Small helpers shared by the town's components.
#include <string>
#include <string_view>

#include "engine/render/scene_views.h"
#include "engine/scene/world.h"

namespace hv {

// The float's general text form: up to seven significant digits, a fraction only when
// the value has one ("60", "1.5", "0.1").
std::string format_general(float v);

// Calls a public operation by name on a component of an object, as a scene binding
// would. False (with one log line) when the object, component or operation is missing.
bool call_operation(eng::Object* o, std::string_view component, std::string_view op,
                    const eng::Json& args = eng::Json::array(), bool log_missing = true);

// The town's main camera: the object "Main Camera" and its view, or nullptr.
eng::CameraView* main_camera_view();

// Shows or hides an object that may be missing.
inline void show(const eng::ObjRef& r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}

}  // namespace hv
