#pragma once
// The journey panel of the town: marks the houses that need a material and sends the
// truck to the first road for a chosen house.
#include <string>
#include <vector>

#include "engine/scene/fwd.h"

namespace hv {

class HouseController;

class JorneyController : public eng::Component {
 public:
  static std::string res_name;  // the material whose houses are marked

  std::vector<eng::Ref<HouseController>> houses;
  eng::ObjRef pop_up_loading;

  void GoHere(int house_id);
  void ChangeIcon();
  void But_Close();

  static void describe(eng::TypeBuilder<JorneyController>& t);
};

}  // namespace hv
