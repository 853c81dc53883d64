// Loading a delivery onto the truck when a road scene starts: the crate counts are saved
// for a later restart (or brought back on one), the carried material's cargo model is
// shown and the crates that were not bought are hidden.
#include <algorithm>

#include "core/cargo_controller.h"
#include "core/resource_catalogue.h"
#include "engine/platform/log.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

namespace hv {

namespace {
// The truck model holds these active; one already hidden (an earlier load) still counts.
eng::Object* find_part(eng::World& w, std::string_view name) {
  if (eng::Object* o = w.find(name)) return o;
  return w.find_any(name);
}
}  // namespace

void CargoController::store_paid_delivery(float money, float ruby) {
  eng::PrefStore& p = eng::prefs();
  p.set_float(kPaidMoneyKey, money);
  p.set_float(kPaidRubyKey, ruby);
}

void CargoController::delivery_under_way() {
  eng::PrefStore& p = eng::prefs();
  if (!p.has(kPaidMoneyKey) && !p.has(kPaidRubyKey)) return;
  p.remove(kPaidMoneyKey);
  p.remove(kPaidRubyKey);
}

void CargoController::Load_Resource() {
  eng::PrefStore& p = eng::prefs();
  if (p.get_int("restart") == 0) {
    p.set_int("load_res_count", load_res_count);
    p.set_int("curr_res_count", curr_res_count);
    eng::log("save_res");
  }
  if (p.get_int("restart") == 1) {
    load_res_count = p.get_int("load_res_count");
    curr_res_count = p.get_int("curr_res_count");
    p.set_int("restart", 0);
    eng::log("load_res");
  }
  if (load_res_name.empty()) return;
  const ResourceInfo* row = resource_by_code(load_res_name);
  if (!row) {
    eng::log("Load_Resource: \"" + load_res_name + "\" is no material; the truck keeps its load");
    return;
  }
  eng::World& w = world();
  std::string missing;
  for (const ResourceInfo& r : resource_catalogue()) {
    if (eng::Object* o = find_part(w, r.cargo_object))
      o->set_active(r.index == row->index);
    else
      missing += (missing.empty() ? "" : ", ") + std::string(r.cargo_object);
  }
  // Crates are numbered from 1: a count below zero still leaves only real crates to hide.
  std::string name(row->crate_prefix);
  const size_t prefix = name.size();
  for (int n = std::max(load_res_count, 0) + 1; n <= row->crate_count; ++n) {
    name.resize(prefix);
    name += std::to_string(n);
    eng::Object* crate = find_part(w, name);
    if (!crate) {
      missing += (missing.empty() ? "" : ", ") + name;
      continue;
    }
    eng::log(name);
    crate->set_active(false);
  }
  if (!missing.empty()) eng::log("Load_Resource: the truck has no " + missing);
}

}  // namespace hv
