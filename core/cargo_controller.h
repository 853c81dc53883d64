#pragma once
// The cargo of a delivery: the delivery record that travels between the town and the
// road (class-wide), and the per-material crate limits and weights (scene values).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/fwd.h"

namespace hv {

class CargoController : public eng::Component {
 public:
  // The delivery record: one set for the process, zero or empty at launch.
  static std::string load_res_name;   // code name of the carried material
  static int32_t load_res_count;      // crates loaded at the start of the run
  static int32_t curr_res_count;      // crates still on the truck
  static int32_t house_id;            // the house the delivery is for ("Place_" + id)
  static eng::TemplateRef house_obj;  // the destination's model, placed at the road's finish

  // Most crates of each material one delivery may carry, in catalogue order.
  int32_t woods_max = 0, coal_max = 0, iron_max = 0, clay_max = 0, rock_max = 0, brick_max = 0,
          iron_beam_max = 0, cement_max = 0, piles_max = 0, cinder_block_max = 0, furniture_max = 0,
          marble_max = 0, electrik_max = 0, tile_max = 0, roof_tiles_max = 0, paint_max = 0;
  // The limits of materials added to data/materials.json after these, by field name.
  std::map<std::string, int32_t, std::less<>> more_max;
  // Weight of one crate in tons, by resource index.
  std::vector<float> res_tonn;

  // Shows the carried material's cargo model on the truck (defined with the road scene).
  void Load_Resource();

  // A paid delivery is stored with its payment, in the frame of the purchase. Once the
  // truck moves off the crates are the run's (lost ones are lost); one whose truck never
  // moved (the game ended on the way to the road) is paid back when the game starts again.
  static constexpr const char* kPaidMoneyKey = "delivery_paid_money";
  static constexpr const char* kPaidRubyKey = "delivery_paid_ruby";
  static void store_paid_delivery(float money, float ruby);
  static void delivery_under_way();

  // The crate limit of a resource index; 0 outside the catalogue.
  int32_t limit_of(int resource_index) const;
  // The crate weight of a resource index; 0 when the list has no such entry.
  float tonn_of(int resource_index) const;

  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<CargoController>& t);
};

}  // namespace hv
