#pragma once
// Small helpers shared by the town's components.
#include "core/shown_text.h"
#include "engine/render/scene_views.h"

namespace hv {

// The town's main camera: the object "Main Camera" and its view, or nullptr.
eng::CameraView* main_camera_view();

// Where a template's root object stands in its file ("position"), or `otherwise`.
glm::vec3 template_position(const std::string& name, glm::vec3 otherwise);

}  // namespace hv
