#pragma once
// The town's road list and the choice of the road a delivery takes.
#include <string>
#include <vector>

#include "engine/scene/fwd.h"

namespace hv {

class ChangeRoadController : public eng::Component {
 public:
  std::vector<std::string> road_name;  // road scenes; the first is the tutorial's road

  // Picks a road (the first during the tutorial, else never the last one again) and
  // loads it.
  void ChooseRoad();

  // The road to take, drawing from the game's random generator; empty for an empty list.
  static std::string pick_road(const std::vector<std::string>& roads, int tutorial_stage,
                               const std::string& last_road);

  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<ChangeRoadController>& t);
};

}  // namespace hv
