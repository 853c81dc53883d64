// The content tables are read once per process: read them from the game's own data folder
// before a test points the loader at a throw-away one, and register the game's icons and
// sounds as the game does at start.
#include "core/content.h"

namespace {
[[maybe_unused]] const bool kRead = (hv::content(), hv::register_game_content(), true);
}  // namespace
