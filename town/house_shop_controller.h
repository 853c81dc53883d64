#pragma once
// The house shop: the kinds of data/house_kinds.json with prices and earnings; buys one for the
// plot named by curr_plant_name. One component on "SceneController".
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class HouseShopController : public eng::Component {
 public:
  static std::string curr_plant_name;
  std::vector<eng::TemplateRef> houses;
  std::vector<float> house_money_price;
  std::vector<float> house_ruby_price;
  std::vector<float> house_revenue;
  eng::ObjRef pop_up_buy_houses;
  eng::ObjRef pop_up_buy_res;
  eng::ObjRef pop_up_house_build;
  eng::ObjRef ui_buy_plant_from_anim;
  eng::Ref<eng::Image> ui_fade_buy_plant_popup;
  std::vector<eng::Ref<eng::Text>> t_house_money_price;
  std::vector<eng::Ref<eng::Text>> t_house_ruby_price;
  std::vector<eng::Ref<eng::Text>> t_house_revenue;
  std::vector<eng::Ref<eng::Text>> t_house_name;
  eng::Ref<eng::Text> t_shop;

  void But_BuyHouse_Money(int house_id);
  void But_BuyHouse_Ruby(int house_id);
  void But_Shop();
  void But_Close_PopUp();

  void on_start() override;
  void on_frame() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<HouseShopController>& t);

 private:
  // Both purchases: wallet is money or ruby, price the kind's price in it.
  void buy(int kind, float& wallet, const std::vector<float>& price);
};

}  // namespace hv
