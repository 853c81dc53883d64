#pragma once
// CPU mesh data and the primitive generators (no GL here; the renderer uploads them).
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace eng {

// One vertex: position, normal, and an RGBA8 colour multiplied with the draw colour.
struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  uint8_t colour[4];
};

// Triangles with counter-clockwise front faces (seen from outside).
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

// A renderer-side mesh handle; 0 means none.
struct MeshId {
  uint32_t index = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const MeshId&) const = default;
};

enum class PrimitiveKind : uint8_t { box, cylinder, wedge, plane };

// One part of a compound model: a unit primitive placed by `local`, tinted by `colour`.
struct ModelPart {
  PrimitiveKind kind = PrimitiveKind::box;
  glm::mat4 local{1.0f};
  glm::vec4 colour{1.0f};
  int segments = 16;  // cylinders only
};

// Unit box centred at the origin, edges of length 1, one normal per face.
MeshData make_box();
// Unit cylinder along Y: radius 0.5, height 1, centred; `segments` clamped to 3..256.
MeshData make_cylinder(int segments);
// Unit ramp: bottom 1x1 at y=-0.5, rising from height 0 at z=+0.5 to 1 at z=-0.5.
MeshData make_wedge();
// Unit plane in XZ facing +Y, 1x1, centred.
MeshData make_plane();
// Unit quad in XY facing +Z (camera-facing particles).
MeshData make_quad();
// A flat road strip along `path` (XZ polyline, y kept), `width` across; `bank_deg`
// per point tilts the strip about its centre line (empty = flat). UV-less, normals up.
// Fewer than two distinct points give an empty mesh.
MeshData make_road(const std::vector<glm::vec3>& path, float width,
                   const std::vector<float>& bank_deg = {});
// The parts baked into one mesh (vertex colours carry each part's colour).
MeshData make_compound(const std::vector<ModelPart>& parts);
// Appends `src` transformed by `m` and tinted by `colour` to `dst`.
void append_mesh(MeshData& dst, const MeshData& src, const glm::mat4& m, glm::vec4 colour);

}  // namespace eng
