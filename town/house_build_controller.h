#pragma once
// The town's material lists (basic and full) and the house window's close button;
// one component on "SceneController".
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class HouseBuildController : public eng::Component {
 public:
  std::vector<std::string> res_name;
  std::vector<std::string> res_id;
  std::vector<eng::SpriteRef> res_img;
  std::vector<std::string> res_name_upd;
  std::vector<std::string> res_id_upd;
  std::vector<eng::SpriteRef> res_img_upd;
  eng::ObjRef pop_up_house_build;
  eng::Ref<eng::Button> but_money_give;
  eng::ObjRef ui_buy_plant_from_anim;
  eng::ObjRef ui_buy_plant_upg_from_anim;
  eng::Ref<eng::Image> ui_fade_buy_plant_popup;
  eng::ObjRef active_house;

  void But_Close_PopUp();

  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<HouseBuildController>& t);
};

// Distinct name keys among names[lo, hi).
int distinct_names(const std::vector<std::string>& names, int lo, int hi);

}  // namespace hv
