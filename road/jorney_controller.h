#pragma once
// The journey panel of the town: marks the houses that need a material and sends the
// truck to the first road for a chosen house.
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class HouseController;

class JorneyController : public eng::Component {
 public:
  static std::string res_name;  // the material whose houses are marked

  std::vector<eng::Ref<HouseController>> houses;
  eng::ObjRef pop_up_loading;
  // The bar over the town while houses are marked: the material, and a close button.
  eng::ObjRef ui_jorney;
  eng::Ref<eng::Image> img_res;

  void GoHere(int house_id);
  void ChangeIcon();
  void But_Close();
  // A material chip of the resource shop (opened from the top bar): res_name is that
  // material, the shop closes and the houses that need it are marked.
  void But_Choose(int chip);
  // A marked house: the resource shop opens on that material for that house, where the
  // delivery is bought as from the house's own window.
  void But_Deliver(int house_id);

  static void describe(eng::TypeBuilder<JorneyController>& t);
};

}  // namespace hv
