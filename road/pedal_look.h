#pragma once
// A driving button that looks pressed while its pedal is held, whoever holds it: a finger,
// a key, a game controller or the autodriver.
#include <string>

#include "engine/scene/fwd.h"

namespace hv {

class PedalLook : public eng::Component {
 public:
  std::string pedal;  // "gaz", "brake", "left" or "right"

  // Whether that pedal is held now.
  static bool held(const std::string& pedal);
  void on_frame() override;
  static void describe(eng::TypeBuilder<PedalLook>& t);

 private:
  bool shown_ = false;
};

}  // namespace hv
