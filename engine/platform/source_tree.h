#pragma once
// The folder the game was built from: its data/ is where the game reads its files unless
// told otherwise, and where tests find the real data.
#include <string>

namespace eng {

const std::string& source_tree();

}  // namespace eng
