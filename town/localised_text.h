#pragma once
// A label that shows one text of the language table in the language in force
// (the loading overlay, window captions without a controller of their own).
#include <cstdint>
#include <string>

#include "engine/scene/fwd.h"

namespace hv {

class LocalisedText : public eng::Component {
 public:
  std::string key;  // a key of the language table: "loading", "resources", ...

  void on_enable() override;
  void on_frame() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<LocalisedText>& t);

 private:
  void refresh();
  uint64_t shown_ = 0;  // Localisation::texts_changes() when the text was last put up
};

}  // namespace hv
