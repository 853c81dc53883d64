#include "town/town_support.h"

#include <cmath>
#include <cstdio>

#include "engine/platform/log.h"

namespace hv {

std::string format_general(float v) {
  if (std::isnan(v)) return "NaN";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

bool call_operation(eng::Object* o, std::string_view component, std::string_view op,
                    const eng::Json& args, bool log_missing) {
  std::string err;
  switch (eng::call_operation(o, component, op, args, &err)) {
    case eng::CallResult::Done:
      return true;
    case eng::CallResult::Missing:
      if (log_missing)
        eng::log(std::string(component) + "." + std::string(op) + " is not there: nothing to call");
      return false;
    case eng::CallResult::Failed:
      eng::log(std::string(component) + "." + std::string(op) + ": " + err);
      return false;
  }
  return false;
}

eng::CameraView* main_camera_view() {
  eng::Object* o = eng::world().find("Main Camera");
  return o ? o->get<eng::CameraView>() : nullptr;
}

}  // namespace hv
