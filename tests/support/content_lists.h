#pragma once
// What tests that cover every truck, road or house kind go over: the rows of the content
// tables, never a count written in the test.
#include <string>
#include <vector>

#include "core/content.h"

namespace test {

inline std::vector<std::string> road_scenes() {
  std::vector<std::string> out;
  for (const hv::RoadInfo& r : hv::content().roads) out.push_back(r.scene);
  return out;
}

inline std::vector<std::string> truck_names() {
  std::vector<std::string> out;
  for (const hv::TruckInfo& t : hv::content().trucks) out.push_back(t.name);
  return out;
}

inline int truck_count() {
  return static_cast<int>(hv::content().trucks.size());
}

inline int house_kind_count() {
  return static_cast<int>(hv::content().house_kinds.size());
}

}  // namespace test
