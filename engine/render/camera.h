#pragma once
// Cameras: projection settings, view/projection matrices and screen <-> world
// conversion. Screen points are window pixels with the origin at the top left.
// A camera looks down its local -Z axis with +Y up (the GL convention).
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

namespace eng {

struct Camera {
  bool orthographic = false;
  float fov_y_deg = 60.0f;  // perspective: vertical field of view
  float ortho_size = 5.0f;  // orthographic: half the view's height in world units
  float near_clip = 0.3f;
  float far_clip = 1000.0f;
  glm::mat4 world{1.0f};  // the camera's placement (world from camera)
  // Mirror the view left-right: for a world whose +X is on the right when looking along +Z.
  bool mirror_x = false;
};

struct Ray {
  glm::vec3 origin;
  glm::vec3 direction;  // unit length
};

// A camera placement at `eye` looking at `target`.
glm::mat4 look_at_world(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0, 1, 0});
// View matrix (camera from world).
glm::mat4 view_matrix(const Camera& cam);
// Projection for a viewport of width/height `aspect` (GL clip space, depth -1..1).
glm::mat4 projection_matrix(const Camera& cam, float aspect);
// The ray through a screen point of a viewport of `viewport` pixels.
Ray screen_ray(const Camera& cam, glm::vec2 screen, glm::vec2 viewport);
// The world point under `screen` at `distance` in front of the camera (along its view axis).
glm::vec3 screen_to_world(const Camera& cam, glm::vec2 screen, glm::vec2 viewport, float distance);
// Screen pixels of a world point, z = distance in front of the camera (negative: behind).
glm::vec3 world_to_screen(const Camera& cam, glm::vec3 world, glm::vec2 viewport);
// Where a ray meets a plane; none when parallel or behind the origin.
std::optional<glm::vec3> ray_plane(const Ray& ray, glm::vec3 plane_point, glm::vec3 plane_normal);

}  // namespace eng
