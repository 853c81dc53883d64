#pragma once
// A road scene's set-up: the player's truck on the road, its cargo loaded, its speed and
// power handed to the controller; and the restart of the road after a watched video.
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/time/sequence.h"

namespace hv {

class LevelController : public eng::Component {
 public:
  eng::ObjRef spawn_pos;                   // where the truck is put (position and rotation)
  std::vector<eng::TemplateRef> car_pref;  // one model per truck, named as the truck

  // Marks a pending restart, asks for the scene again and puts a new truck on the road.
  void Restart();

  eng::Sequence carCharacteristic();
  eng::Sequence PeremFill();

  void on_wake() override;
  void on_start() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<LevelController>& t);

 private:
  // Places a copy of every model named as the active truck and starts `then` for each.
  void spawn_truck(eng::Sequence (LevelController::*then)());
};

}  // namespace hv
