#include "engine/platform/source_tree.h"

namespace eng {

// The only file that is told the path: compile lines elsewhere stay the same in every checkout.
const std::string& source_tree() {
  static const std::string dir = HV_SOURCE_DIR;
  return dir;
}

}  // namespace eng
