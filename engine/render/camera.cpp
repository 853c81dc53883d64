/*
 * Builds view and projection matrices from a Camera and maps points both ways between screen
 * pixels and world space. Both directions go through the same two matrices, so mirroring and clip
 * settings affect drawing and picking alike. The functions keep no state, and several degenerate
 * inputs are replaced by usable defaults.
 */
#include "engine/render/camera.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace eng {

namespace {

// Normalised device coordinates of a screen point (y flipped: screen y grows down).
glm::vec2 to_ndc(glm::vec2 screen, glm::vec2 viewport) {
  glm::vec2 vp = glm::max(viewport, glm::vec2(1));
  // At 1280x720, (0, 0) gives (-1, 1) and (1280, 720) gives (1, -1).
  return {screen.x / vp.x * 2.0f - 1.0f, 1.0f - screen.y / vp.y * 2.0f};
}

float aspect_of(glm::vec2 viewport) {
  return viewport.y > 0 ? viewport.x / viewport.y : 1.0f;
}

}  // namespace

glm::mat4 look_at_world(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
  glm::vec3 f = target - eye;
  // With eye and target at one point there is no direction, and normalising a zero vector would
  // give NaN.
  if (glm::dot(f, f) < 1e-12f) f = {0, 0, -1};
  // A view straight along `up` needs another up.
  if (glm::length(glm::cross(glm::normalize(f), glm::normalize(up))) < 1e-4f) up = {0, 0, -1};
  return glm::inverse(glm::lookAt(eye, eye + f, up));
}

glm::mat4 view_matrix(const Camera& cam) {
  glm::mat4 v = glm::inverse(cam.world);
  // Applied after the view transform, so it negates camera-space x and leaves depth alone. It also
  // reverses triangle winding on screen, which matters to face culling.
  if (cam.mirror_x) v = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) * v;
  return v;
}

glm::mat4 projection_matrix(const Camera& cam, float aspect) {
  // Written as a negation so that NaN takes the default too.
  if (!(aspect > 0)) aspect = 1.0f;
  float n = cam.near_clip > 0 ? cam.near_clip : 0.01f;
  // Keeps far beyond near: near 0.3 with far 0.2 gives far 1.3.
  float f = cam.far_clip > n ? cam.far_clip : n + 1.0f;
  if (cam.orthographic) {
    float h = cam.ortho_size;
    return glm::ortho(-h * aspect, h * aspect, -h, h, n, f);
  }
  return glm::perspective(glm::radians(cam.fov_y_deg), aspect, n, f);
}

Ray screen_ray(const Camera& cam, glm::vec2 screen, glm::vec2 viewport) {
  glm::vec2 ndc = to_ndc(screen, viewport);
  glm::mat4 inv = glm::inverse(projection_matrix(cam, aspect_of(viewport)) * view_matrix(cam));
  // The same pixel at both ends of clip depth, near and far; dividing by w below undoes the
  // perspective.
  glm::vec4 a = inv * glm::vec4(ndc, -1, 1), b = inv * glm::vec4(ndc, 1, 1);
  glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
  return Ray{pa, glm::normalize(pb - pa)};
}

glm::vec3 screen_to_world(const Camera& cam, glm::vec2 screen, glm::vec2 viewport, float distance) {
  Ray r = screen_ray(cam, screen, viewport);
  glm::vec3 eye = glm::vec3(cam.world[3]);
  glm::vec3 fwd = -glm::normalize(glm::vec3(cam.world[2]));
  // Off-centre rays slant from the view axis: when this is 0.8, 4 units of depth take 5 units
  // along the ray.
  float along = glm::dot(r.direction, fwd);
  // Move from the ray's origin (near plane) to the plane `distance` in front of the eye.
  float t = (distance - glm::dot(r.origin - eye, fwd)) / (along != 0 ? along : 1.0f);
  return r.origin + r.direction * t;
}

glm::vec3 world_to_screen(const Camera& cam, glm::vec3 world, glm::vec2 viewport) {
  glm::vec4 v = view_matrix(cam) * glm::vec4(world, 1);
  glm::vec4 c = projection_matrix(cam, aspect_of(viewport)) * v;
  // In perspective, w is negative behind the eye and x and y come out flipped, so check the
  // returned z before using them.
  float w = std::abs(c.w) > 1e-12f ? c.w : 1e-12f;
  glm::vec2 ndc = glm::vec2(c) / w;
  return {(ndc.x + 1) * 0.5f * viewport.x, (1 - ndc.y) * 0.5f * viewport.y, -v.z};
}

std::optional<glm::vec3> ray_plane(const Ray& ray, glm::vec3 p, glm::vec3 n) {
  float denom = glm::dot(ray.direction, n);
  // Parallel rays give none even when they lie in the plane.
  if (std::abs(denom) < 1e-8f) return std::nullopt;
  float t = glm::dot(p - ray.origin, n) / denom;
  if (t < 0) return std::nullopt;
  return ray.origin + ray.direction * t;
}

}  // namespace eng
