#include "road/change_road_controller.h"

#include <algorithm>

#include "core/ports.h"
#include "core/reach.h"
#include "core/scene_change.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

namespace hv {

namespace {
constexpr int kTutorialDone = 18;  // "tutorial_stage" from which roads are drawn
constexpr const char* kFallbackRoad = "Road_1";

// The town's road list is on "SceneController".
class SceneRoadChoice : public RoadChoice {
 public:
  bool choose_and_load() override {
    auto* roads = reach<ChangeRoadController>("SceneController");
    if (!roads) return false;
    roads->ChooseRoad();
    return true;
  }
};
SceneRoadChoice scene_road_choice;
[[maybe_unused]] const bool kInstalled = (install_port(&scene_road_choice), true);
}  // namespace

std::string ChangeRoadController::pick_road(const std::vector<std::string>& roads,
                                            int tutorial_stage, const std::string& last_road) {
  if (roads.empty()) return {};
  if (tutorial_stage < kTutorialDone) return roads.front();
  // Drawing again until the road differs would never end when none differs (one road,
  // or every entry the last one): then the first road is taken as it is.
  if (std::none_of(roads.begin(), roads.end(),
                   [&](const std::string& r) { return r != last_road; }))
    return roads.front();
  const int n = static_cast<int>(roads.size());
  for (;;) {
    const std::string& drawn = roads[static_cast<size_t>(eng::random_int(0, n))];
    if (drawn != last_road) return drawn;
  }
}

void ChangeRoadController::ChooseRoad() {
  eng::PrefStore& p = eng::prefs();
  std::string road = pick_road(road_name, p.get_int("tutorial_stage"), p.get_string("last_road"));
  if (road.empty()) {
    // Appended, not added: GCC 12 takes string + literal here for an overflow.
    std::string line = "ChooseRoad: the road list is empty; taking ";
    eng::log(line += kFallbackRoad);
    road = kFallbackRoad;
  }
  p.set_string("last_road", road);
  // The shop that sent the truck shows the town's loading screen: the change fades it in.
  change_scene(road, world().find("pop_up_loading"));
}

void ChangeRoadController::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  if (road_name.empty()) problems.emplace_back("road_name", "lists no road");
  for (size_t i = 0; i < road_name.size(); ++i)
    if (road_name[i].empty())
      problems.emplace_back("road_name", "entry " + std::to_string(i) + " is empty");
}

void ChangeRoadController::describe(eng::TypeBuilder<ChangeRoadController>& t) {
  t.field("road_name", &ChangeRoadController::road_name)
      .op("ChooseRoad", &ChangeRoadController::ChooseRoad);
}
ENG_COMPONENT(ChangeRoadController);

}  // namespace hv
