#pragma once
// The garage: the catalogue of trucks on the turntable, their purchase and activation,
// and the stats panel with the three upgrade tracks of the truck on screen.
#include <cstdint>
#include <string>
#include <vector>

#include "core/car_charasteristic.h"
#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class GarageCamera;

class GarageController : public eng::Component {
 public:
  // ---- catalogue, purchase and activation
  std::vector<eng::ObjRef> cars;         // the truck models by catalogue index
  eng::Ref<CarCharasteristic> car_char;  // taken from "GameController" at start
  int32_t curr_car_in_screen = 0;
  int32_t car_active = 0;
  std::vector<int32_t> cars_price_money;
  std::vector<int32_t> cars_price_ruby;
  eng::Ref<eng::Text> t_car_price_money;
  eng::Ref<eng::Text> t_car_price_ruby;
  eng::ObjRef but_mercedec;
  eng::Ref<eng::Text> t_speed;
  eng::Ref<eng::Text> t_cargo;
  eng::Ref<eng::Text> t_power;
  eng::ObjRef but_buy_money;
  eng::ObjRef but_buy_ruby;
  eng::ObjRef but_activate;
  eng::ObjRef but_arrow_right;
  eng::ObjRef but_arrow_left;
  std::vector<std::string> cars_type;  // "blocked", "free" or "active"
  std::vector<eng::Ref<eng::Image>> icons_type;
  eng::SpriteRef spr_blocked;
  eng::ObjRef pop_up_loading;
  eng::TemplateRef car_characteristics_pref{"GameController"};
  // Not required: the turntable camera (else the scene's first one) and the truck's name.
  eng::Ref<GarageCamera> garage_camera;
  eng::Ref<eng::Text> t_car_name;
  // The catalogue strip: the truck on screen has its cell drawn in the selected colour.
  std::vector<eng::Ref<eng::Image>> img_cells;
  glm::vec4 cell_color{0, 0, 0, 0.4f};
  glm::vec4 cell_selected_color{0.18f, 0.56f, 0.36f, 1.0f};

  // ---- upgrades
  eng::Ref<eng::Image> carrying_progress_bar;
  eng::Ref<eng::Image> speed_progress_bar;
  eng::Ref<eng::Image> power_progress_bar;
  eng::Ref<eng::Text> t_carrying_lvl;
  eng::Ref<eng::Text> t_speed_lvl;
  eng::Ref<eng::Text> t_power_lvl;
  eng::Ref<eng::Text> t_carrying_upgrade_price;
  eng::Ref<eng::Text> t_speed_upgrade_price;
  eng::Ref<eng::Text> t_power_upgrade_price;
  std::vector<float> carrying_upgrade_price;
  std::vector<float> speed_upgrade_price;
  std::vector<float> power_upgrade_price;
  eng::ObjRef but_carrying_upg;
  eng::ObjRef but_speed_upg;
  eng::ObjRef but_power_upg;

  void CarChoose(int32_t car_id);
  void But_Arrow_Right();
  void But_Arrow_Left();
  void But_Activate();
  void But_Buy_Money();
  void But_Buy_Ruby();
  void Tutorial_Car_Access();
  void But_GoMap();
  void But_Carrying_Upgrade();
  void But_Speed_Upgrade();
  void But_Power_Upgrade();

  // Number of trucks in the catalogue (the models on the turntable).
  int truck_count() const { return static_cast<int>(cars_type.size()); }
  const std::string& state_of(int i) const;

  void on_wake() override;
  void on_start() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<GarageController>& t);

 private:
  void Load();
  void Save();
  void UI_Stats();
  eng::Sequence Transition();

  // What the scene gave, to fall back on when the store holds something unusable.
  struct SceneValues {
    int32_t car_active = 0;
    std::vector<std::string> cars_type;
  };
  void fit_lists();
  void keep_one_active();
  void activate_on_screen();
  void buy(float& wallet, const std::vector<int32_t>& prices);
  void upgrade(int track);
  void refresh_arrows();
  void set_buttons_for(int i);
  void show_icon(int i, bool on);

  SceneValues scene_;
};

}  // namespace hv
