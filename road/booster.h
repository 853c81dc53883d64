#pragma once
// A boost pad on the road: the truck's body entering it starts a two-second boost.
#include "engine/scene/fwd.h"

namespace hv {

class Booster : public eng::Component {
 public:
  bool boost = false;  // only pads with it set start a boost (and go away)

  void on_contact_begin(const eng::ContactInfo& c) override;
  static void describe(eng::TypeBuilder<Booster>& t);
};

}  // namespace hv
