#pragma once
// The finish line: a trigger across the road's end. The truck's body crossing it holds
// the brake and opens the win popup.
#include "engine/scene/fwd.h"

namespace hv {

class Finish : public eng::Component {
 public:
  eng::ObjRef win_pop_up;

  void on_contact_begin(const eng::ContactInfo& c) override;
  static void describe(eng::TypeBuilder<Finish>& t);
};

}  // namespace hv
