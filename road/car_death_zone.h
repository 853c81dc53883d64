#pragma once
// A trigger on the truck's roof: when it touches the ground the run has crashed.
#include "engine/scene/fwd.h"

namespace hv {

class CarDeathZone : public eng::Component {
 public:
  eng::ObjRef ui_crash;  // taken from the CarController of "Level Controller"

  void on_start() override;
  void on_contact_begin(const eng::ContactInfo& c) override;
  static void describe(eng::TypeBuilder<CarDeathZone>& t);
};

}  // namespace hv
