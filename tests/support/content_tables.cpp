// The content tables are read once per process: read them from the game's own data folder
// before a test points the loader at a throw-away one.
#include "core/content.h"

namespace {
[[maybe_unused]] const bool kRead = (hv::content(), true);
}  // namespace
