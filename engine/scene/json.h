#pragma once
// The JSON library, for code that reads or builds JSON values (eng::Json).
#include <nlohmann/json.hpp>

#include "engine/scene/fwd.h"
