#pragma once
// The resource shop: sells a delivery of crates of one material for a house, bounded by
// the truck's capacity and the material's crate limit, paid with money, rubies or a
// rewarded video; then sends the truck onto a road. One component on "SceneController".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class ResourceShopController : public eng::Component {
 public:
  static int32_t house_id;
  eng::Ref<eng::Text> t_res_name;
  std::vector<float> res_money_price;
  std::vector<float> res_ruby_price;
  int32_t curr_res_count = 0;
  eng::Ref<eng::Text> t_curr_res_count;
  std::vector<eng::SpriteRef> spr_res;
  eng::Ref<eng::Image> img_res;
  eng::TemplateRef building_props;
  eng::Ref<eng::Button> but_plus, but_minus;
  eng::Ref<eng::Text> t_money_price, t_ruby_price;
  eng::Ref<eng::Text> t_tonn;
  eng::Ref<eng::Text> t_final_money_price, t_final_ruby_price;
  eng::ObjRef pop_up_res_shop;
  eng::ObjRef pop_up_house_build;
  eng::ObjRef pop_up_loading;
  eng::ObjRef ui_buy_plant_from_anim, ui_buy_plant_upg_from_anim;
  eng::ObjRef curr_pop_up_from_anim;
  eng::Ref<eng::Button> but_buy_money, but_buy_ruby;
  std::vector<eng::ObjRef> houses;
  eng::Ref<eng::Text> t_resource;
  // The face of a shop opened with no requirement chosen: one chip per material that a
  // house of the town still lacks (its journey panel marks those houses).
  eng::ObjRef choose_block;
  std::vector<eng::Ref<eng::Image>> chips;
  std::vector<eng::Ref<eng::Text>> t_chips;

  void Give_Reward_Resources();
  void Settings(int id);
  void But_Res_Plus(int res_id);
  void But_Res_Minus(int res_id);
  void But_BuyRes_Money();
  void But_BuyRes_Ruby();
  void But_BuyRes_Reward();
  void But_Close_PopUp();
  // Opened from the top bar, with no requirement chosen: the panel asks for one.
  void ShowChooseMaterial();
  // The name key of the material on chip k; empty for a chip with none.
  const std::string& chip_material(int k) const;

  // The active truck's carrying capacity in tons.
  static float capacity();

  void on_frame() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<ResourceShopController>& t);

 private:
  void show_totals();
  void show_chips();
  float tonn() const;
  float price_of(const std::vector<float>& list) const;
  // Steps 3, 5 and 6 of a purchase: the delivery record, the destination, the road.
  void send_delivery();

  int32_t curr_res_id = 0;
  int32_t curr_res_max = 0;
  std::string active_res_id;
  std::vector<std::string> chip_names_;
};

}  // namespace hv
