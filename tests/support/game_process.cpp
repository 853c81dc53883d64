/*
 * Builds the executable's path from the build folder, fixed at compile time.
 */
#include "support/game_process.h"

namespace test {

std::string game_binary() {
  return std::string(HV_BINARY_DIR) + "/haulville";
}

}  // namespace test
