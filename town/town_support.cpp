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
  eng::Component* c = o ? o->get_by_type_name(component) : nullptr;
  const eng::OpInfo* info = c && c->type() ? c->type()->op(op) : nullptr;
  if (!info) {
    if (log_missing)
      eng::log(std::string(component) + "." + std::string(op) + " is not there: nothing to call");
    return false;
  }
  std::string err = info->call(c, args);
  if (!err.empty()) {
    eng::log(std::string(component) + "." + std::string(op) + ": " + err);
    return false;
  }
  return true;
}

eng::CameraView* main_camera_view() {
  eng::Object* o = eng::world().find("Main Camera");
  return o ? o->get<eng::CameraView>() : nullptr;
}

}  // namespace hv
