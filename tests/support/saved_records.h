#pragma once
// Records as a player's save holds them, for tests that start the game from a store.
#include <string>

#include "engine/store/pref_store.h"

namespace test {

inline std::string house_key(int id, const std::string& field) {
  return "house_" + std::to_string(id) + "_" + field;
}

// A bought, finished house of a kind with a rate.
inline void store_built_house(eng::PrefStore& p, int id, int kind, float rate) {
  p.set_int(house_key(id, "house_buying"), 1);
  p.set_int(house_key(id, "house_build"), 1);
  p.set_int(house_key(id, "plant_active"), 1);
  p.set_int(house_key(id, "buying_house_id"), kind);
  p.set_float(house_key(id, "revenue_per_sec"), rate);
}

// Requirement i of a stored house record.
inline void store_requirement(eng::PrefStore& p, int id, int i, const char* name, const char* code,
                              int res, int need, int have) {
  std::string n = std::to_string(i);
  p.set_string(house_key(id, "need_res_name_" + n), name);
  p.set_string(house_key(id, "need_res_id_" + n), code);
  p.set_int(house_key(id, "need_res_count_" + n), need);
  p.set_int(house_key(id, "curr_res_count_" + n), have);
  p.set_int(house_key(id, "res_id_" + n), res);
}

}  // namespace test
