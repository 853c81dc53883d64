/*
 * Keeps six per-truck number lists in step with car_name and carries them to and from the
 * preference store. One table, kPerTruck, ties each list to its store key and its field name, and
 * loading, saving, padding and checking all loop over it. Load and Save pad short lists before
 * they index them, so car_name alone decides how many trucks are handled. The readers check the
 * index themselves and need no earlier call.
 */
#include "core/car_charasteristic.h"

#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

namespace hv {
namespace {
// The pointer to member lets one loop reach each list through this->*list. A value that should be
// stored per truck needs a row here, or Load and Save pass it by.
struct PerTruck {
  const char* key;  // store key prefix, + index
  const char* field;
  std::vector<float> CarCharasteristic::*list;
};
// In the order they are read and written. The keys spell "carrying" with two r, the
// level field with one.
const PerTruck kPerTruck[] = {
    {"car_carrying_", "car_carrying", &CarCharasteristic::car_carrying},
    {"car_speed_", "car_speed", &CarCharasteristic::car_speed},
    {"car_power_", "car_power", &CarCharasteristic::car_power},
    {"car_carrying_lvl_", "car_carying_lvl", &CarCharasteristic::car_carying_lvl},
    {"car_speed_lvl_", "car_speed_lvl", &CarCharasteristic::car_speed_lvl},
    {"car_power_lvl_", "car_power_lvl", &CarCharasteristic::car_power_lvl},
};

// Tests the sign before the cast to size_t, since a negative index would otherwise turn into a
// huge one.
float at(const std::vector<float>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : 0.0f;
}
}  // namespace

void CarCharasteristic::on_wake() {
  Load();
}

void CarCharasteristic::fit_lists() {
  for (const PerTruck& p : kPerTruck) {
    std::vector<float>& v = this->*p.list;
    // Lists only grow: one longer than car_name keeps its extra entries, which Load and Save don't
    // touch.
    if (v.size() >= car_name.size()) continue;
    eng::log_problem(std::string("CarCharasteristic: ") + p.field + " has " +
                     std::to_string(v.size()) + " entries for " + std::to_string(car_name.size()) +
                     " trucks; the missing ones read 0");
    v.resize(car_name.size(), 0.0f);
  }
}

void CarCharasteristic::Load() {
  fit_lists();
  eng::PrefStore& s = eng::prefs();
  // Save starts at truck 0 with this key, so its presence as a float marks an earlier save.
  // Without it the lists keep their present values, already padded.
  if (!s.has("car_carrying_0", eng::PrefType::Float)) return;
  for (size_t i = 0; i < car_name.size(); ++i) {
    std::string n = std::to_string(i);
    // Index and prefix make the key: truck 2 reads its speed from "car_speed_2". Changing a prefix
    // cuts off values already stored.
    for (const PerTruck& p : kPerTruck) (this->*p.list)[i] = s.get_float(p.key + n);
  }
}

void CarCharasteristic::Save() {
  // The lists are public and may have changed since Load, so they are padded again before being
  // indexed.
  fit_lists();
  eng::PrefStore& s = eng::prefs();
  for (size_t i = 0; i < car_name.size(); ++i) {
    std::string n = std::to_string(i);
    for (const PerTruck& p : kPerTruck) s.set_float(p.key + n, (this->*p.list)[i]);
  }
}

const std::string& CarCharasteristic::name_of(int i) const {
  // Static because the function returns a reference: a local string would be gone by the time the
  // caller reads it.
  static const std::string none;
  return i >= 0 && i < truck_count() ? car_name[static_cast<size_t>(i)] : none;
}
float CarCharasteristic::carrying_of(int i) const {
  return at(car_carrying, i);
}
float CarCharasteristic::speed_of(int i) const {
  return at(car_speed, i);
}
float CarCharasteristic::power_of(int i) const {
  return at(car_power, i);
}

// Reports short lists but, being const, leaves the padding to fit_lists.
void CarCharasteristic::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  if (car_name.empty()) problems.emplace_back("car_name", "no trucks");
  for (const PerTruck& p : kPerTruck)
    if ((this->*p.list).size() < car_name.size())
      problems.emplace_back(p.field, "has fewer entries than car_name");
}

void CarCharasteristic::describe(eng::TypeBuilder<CarCharasteristic>& t) {
  t.field("car_name", &CarCharasteristic::car_name)
      .field("car_carrying", &CarCharasteristic::car_carrying)
      .field("car_speed", &CarCharasteristic::car_speed)
      .field("car_power", &CarCharasteristic::car_power)
      .field("car_carying_max", &CarCharasteristic::car_carying_max)
      .field("car_speed_max", &CarCharasteristic::car_speed_max)
      .field("car_power_max", &CarCharasteristic::car_power_max)
      .field("car_carying_max_lvl", &CarCharasteristic::car_carying_max_lvl)
      .field("car_speed_max_lvl", &CarCharasteristic::car_speed_max_lvl)
      .field("car_power_max_lvl", &CarCharasteristic::car_power_max_lvl)
      .field("car_carying_lvl", &CarCharasteristic::car_carying_lvl)
      .field("car_speed_lvl", &CarCharasteristic::car_speed_lvl)
      .field("car_power_lvl", &CarCharasteristic::car_power_lvl)
      .op("Load", &CarCharasteristic::Load)
      .op("Save", &CarCharasteristic::Save);
}
ENG_COMPONENT(CarCharasteristic);

}  // namespace hv
