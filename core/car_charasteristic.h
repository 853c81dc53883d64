#pragma once
// The truck table: name, carrying capacity, top speed, engine power and the three
// upgrade levels of every truck, with the garage's bar maxima and level caps.
#include <string>
#include <vector>

#include "engine/scene/fwd.h"

namespace hv {

class CarCharasteristic : public eng::Component {
 public:
  // Index = truck catalogue index = GameController::active_car_id.
  std::vector<std::string> car_name;
  std::vector<float> car_carrying;  // tonnes
  std::vector<float> car_speed;     // the vehicle controller's max_speed
  std::vector<float> car_power;     // the vehicle controller's power
  float car_carying_max = 0;
  float car_speed_max = 0;
  float car_power_max = 0;
  float car_carying_max_lvl = 0;
  float car_speed_max_lvl = 0;
  float car_power_max_lvl = 0;
  std::vector<float> car_carying_lvl;
  std::vector<float> car_speed_lvl;
  std::vector<float> car_power_lvl;

  // Overrides the per-truck lists from the store, only when "car_carrying_0" exists.
  void Load();
  // Writes the six per-truck values of every truck.
  void Save();

  // Guarded readers: 0 (or "") for an index outside the table.
  const std::string& name_of(int i) const;
  float carrying_of(int i) const;
  float speed_of(int i) const;
  float power_of(int i) const;
  int truck_count() const { return static_cast<int>(car_name.size()); }

  void on_wake() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<CarCharasteristic>& t);

 private:
  // Pads per-truck lists shorter than car_name with zeros, so no index can run off.
  void fit_lists();
};

}  // namespace hv
