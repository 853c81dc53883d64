#pragma once
// Small helpers shared by the town's components.
#include "core/shown_text.h"
#include "engine/render/scene_views.h"

namespace hv {

// The town's main camera: the object "Main Camera" and its view, or nullptr.
eng::CameraView* main_camera_view();

}  // namespace hv
