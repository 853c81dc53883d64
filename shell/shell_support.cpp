/*
 * Finds components by registered type name in a depth-first walk of the scene, and follows an
 * object reference by reading its field as a path.
 */
#include "shell/shell_support.h"

#include <string>

#include "engine/platform/log.h"

namespace hv::shell {

namespace {
eng::Component* find_below(eng::Object& o, std::string_view type_name) {
  if (eng::Component* c = o.get_by_type_name(type_name)) return c;
  for (eng::ObjectId id : o.children())
    if (eng::Object* ch = eng::resolve(id))
      if (eng::Component* c = find_below(*ch, type_name)) return c;
  return nullptr;
}
}  // namespace

eng::Component* find_any_component(std::string_view type_name) {
  for (eng::Object* r : eng::world().roots())
    if (eng::Component* c = find_below(*r, type_name)) return c;
  return nullptr;
}

// The field is written out as JSON and its path looked up in the scene; a null component, an
// unknown field or a value that is no string gives null.
eng::Object* ref_field(const eng::Component* c, std::string_view field) {
  const eng::FieldInfo* f = c && c->type() ? c->type()->field(field) : nullptr;
  if (!f) return nullptr;
  eng::Json path = f->write(c);
  return path.is_string() ? eng::world().find_any(path.get<std::string>()) : nullptr;
}

}  // namespace hv::shell
