#pragma once
// The house record of one plot ("Place_" + house_id): its state and keys, its start-up,
// the drawing of its material requirements, its earnings, the buttons over the plot and
// the two windows it opens, and the construction and level-up animations.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class HouseBuildController;
class HouseShopController;

// Orientation of the house model: a turn about the vertical axis.
enum class House_Vision : int32_t { Right_1 = 0, Right_2 = 1, Right_3 = 2, Right_4 = 3 };
// The turn of an orientation, in degrees (45, 135, 225, 315).
float house_vision_degrees(House_Vision v);

class HouseController : public eng::Component {
 public:
  int32_t buying_house_id = 0;
  bool house_buying = false;
  int32_t house_id = 0;
  bool plant_active = false;
  bool house_build = false;
  static bool pop_up_open;
  std::vector<eng::ObjRef> house_img;  // one per house kind, then one per VIP plot
  glm::vec3 camera_coord{0, 50, 50};
  bool vip_house = false;
  bool super_popUp_open = false;
  int32_t builder_lvl = 0;
  eng::ObjRef builder_props;
  eng::ObjRef part_builder;
  eng::TemplateRef part_new_level;
  eng::TemplateRef part_dust;  // dust that rises as a house goes up
  eng::TemplateRef house_obj;
  eng::ObjRef house_positions;
  House_Vision house_vision = House_Vision::Right_1;
  int32_t all_need_res = 0;
  std::vector<std::string> need_res_name;
  std::vector<std::string> need_res_id;
  std::vector<int32_t> need_res_count;
  std::vector<int32_t> curr_res_count;
  int32_t house_lvl = 1;
  eng::ObjRef canvas_new_level;
  std::vector<int32_t> res_id;
  eng::ObjRef site_canvas;
  eng::ObjRef but_pop_up_buy_plant;
  eng::ObjRef but_pop_up_build_house;
  eng::ObjRef but_jorney;
  eng::ObjRef but_money_give;
  int32_t timer = 10;
  float revenue_in_sec = 0;
  float curr_revenue = 0;
  float revenue = 0;
  eng::Ref<eng::Text> t_revenue;
  eng::Ref<eng::Text> t_revenue_in_pop_up;
  eng::Ref<eng::Image> img_back_revenue;
  eng::Ref<eng::Image> img_back_revenue_in_pop_up;
  std::vector<float> revenue_economic;
  std::vector<float> res_max;
  std::vector<float> res_coeff;
  // Each level above the first asks for this many times the crates of the level before (a
  // level doubles the pay): 1 keeps every level's requirements those of the first.
  float res_level_growth = 1;
  // Scene: what plays when the house goes up a level as the town starts (its level-up).
  std::vector<eng::Binding> on_level_up;

  // The house window (shared by every plot; each plot's record names its parts).
  eng::Ref<eng::Text> t_header_1, t_header_2;
  eng::Ref<eng::Text> t_building_process_1, t_building_process_2;
  std::vector<eng::ObjRef> block_res_in_popup;
  eng::Ref<eng::Image> back_building_progress;
  std::vector<eng::Ref<eng::Text>> t_res_name;
  std::vector<eng::Ref<eng::Image>> img_res;
  std::vector<eng::Ref<eng::Text>> t_res_count;
  std::vector<eng::ObjRef> img_toggle;
  std::vector<eng::ObjRef> img_plus;
  std::vector<eng::Ref<eng::Text>> t_res_name_upg;
  std::vector<eng::Ref<eng::Image>> img_res_upg;
  std::vector<eng::Ref<eng::Text>> t_res_count_upg;
  std::vector<eng::ObjRef> img_toggle_upg;
  std::vector<eng::ObjRef> img_plus_upg;
  std::vector<eng::ObjRef> block_res_in_popup_upg;
  eng::Ref<eng::Image> back_building_progress_upg;
  eng::Ref<eng::Text> t_revenue_in_sec_in_pop_up;
  eng::Ref<eng::Text> t_house_lvl;
  eng::ObjRef ui_buy_plant;
  eng::ObjRef ui_buy_plant_from_anim;
  eng::Ref<eng::Image> ui_fade_buy_plant_popup;
  eng::ObjRef ui_build_house;
  eng::ObjRef ui_build_house_from_anim;
  eng::Ref<eng::Image> ui_fade_build_house_popup;
  eng::ObjRef ui_build_house_upg_from_anim;
  eng::ObjRef canvas_build_house, canvas_upgrade_house;
  eng::ObjRef but_money_give_in_pop_up;

  // Record and life cycle.
  void Load();
  void Save();
  void CheckHouseBuilding();
  void ButtonsChange();
  void Builder();
  void CheckHouseUpgrade();
  // Requirements.
  void NeedResourceGenerate();
  void UpgradeResourceGenerate();
  // Earnings.
  void But_MoneyGive();
  void SaveRevenue();
  // Windows.
  void But_PopUp_BuyPlant();
  void But_PopUp_Build_House();

  // Requirement rows that every list holds (never more than all_need_res).
  int rows() const;
  // The first row still short of crates, of `material` (a name key) when one is named;
  // with none of it short, the first row naming it. -1 when there is no such row.
  int first_missing_row(std::string_view material = {}) const;
  // Starts of the record's store keys: "house_" + N + "_".
  std::string key(std::string_view field) const;
  // The construction is playing (its end finishes the house).
  bool constructing() const { return constructing_; }

  void on_wake() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<HouseController>& t);

 private:
  eng::Sequence IRevenue();
  void Revenue(int time);
  eng::Sequence HouseConstructAnim();
  eng::Sequence HouseUpgradeAnim();
  void spawn_effect(const eng::TemplateRef& t, const glm::vec3& at, const glm::quat& rot);
  void clear_requirements();
  // Appends one requirement drawn at position a of a name/code list pair.
  void append_requirement(const std::vector<std::string>& names,
                          const std::vector<std::string>& codes, int a, int count);
  int crate_count(int a) const;
  // A position in [lo, hi) whose name key is not yet required; -1 when none is left.
  int draw_distinct(const std::vector<std::string>& names, int lo, int hi, bool exclude);
  void start_earning();
  void show_revenue_texts();
  glm::quat vision_rotation() const;

  eng::Ref<HouseBuildController> build_controller;
  eng::Ref<HouseShopController> house_shop_controller;
  bool constructing_ = false;
};

}  // namespace hv

namespace eng {
template <>
struct Codec<hv::House_Vision> {
  static std::string read(const Json& j, hv::House_Vision& v, LoadContext&);
  static Json write(hv::House_Vision v);
};
}  // namespace eng
