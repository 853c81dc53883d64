#pragma once
// The destination model at a road's finish: the delivered house, or the building site.
#include "engine/scene/fwd.h"

namespace hv {

class HouseCreate : public eng::Component {
 public:
  eng::ObjRef house_pos;

  void on_start() override;
  static void describe(eng::TypeBuilder<HouseCreate>& t);
};

// The VIP plot's model, kept shown.
class VipHouseCountroller : public eng::Component {
 public:
  eng::ObjRef house;

  void on_frame() override;
  static void describe(eng::TypeBuilder<VipHouseCountroller>& t);
};

}  // namespace hv
