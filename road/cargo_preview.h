#pragma once
// For a road scene opened on its own (the test track, demos): loads one material on the
// truck as a purchase would, so the truck does not carry every cargo model at once.
#include <string>
#include <string_view>

#include "engine/scene/fwd.h"

namespace hv {

class CargoPreview : public eng::Component {
 public:
  std::string material = "brick";  // a code name of the catalogue
  int count = 40;

  // Fills the delivery record with the material and count, shows that material's cargo
  // object with crates 1..count and hides the others. False for an unknown material.
  static bool load(std::string_view material, int count);

  void on_start() override;
  static void describe(eng::TypeBuilder<CargoPreview>& t);
};

}  // namespace hv
