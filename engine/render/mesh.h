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

// The unit primitives a model is made of. `blob` and `blob_rect` are soft shadows: flat
// patches in XZ, dark in the middle and clear at the rim (a disc, a rounded rectangle).
enum class PrimitiveKind : uint8_t { box, cylinder, wedge, plane, sphere, blob, blob_rect };

// One part of a compound model: a unit primitive placed by `local`, tinted by `colour`.
struct ModelPart {
  PrimitiveKind kind = PrimitiveKind::box;
  glm::mat4 local{1.0f};
  glm::vec4 colour{1.0f};
  int segments = 16;     // cylinders and spheres
  float taper = 1.0f;    // cylinders: the top's radius over the bottom's (0: a cone)
  uint8_t faces = 0x3f;  // boxes: the faces built (see make_box_faces)
};

// What a model's parts bake into: the solid surfaces, and the soft shadows under them
// (drawn blended, after the solids).
struct ModelMeshes {
  MeshData solid;
  MeshData shadow;
};

// Face bits of a box: +x, -x, +y, -y, +z, -z.
constexpr uint8_t kBoxFaceBits[6] = {1, 2, 4, 8, 16, 32};
// Unit box centred at the origin, edges of length 1, one normal per face.
MeshData make_box();
// The same with only the faces whose bits are in `faces`: a face that always lies against
// another part costs a software rasteriser as much as one that is seen.
MeshData make_box_faces(uint8_t faces);
// Unit cylinder along Y: radius 0.5, height 1, centred; `segments` clamped to 3..256.
// `taper` scales the top's radius (a cone at 0, a frustum between).
MeshData make_cylinder(int segments, float taper = 1.0f);
// Unit sphere (radius 0.5) of `segments` around and half as many rings, clamped to 4..64.
MeshData make_sphere(int segments);
// A soft shadow of unit size in XZ at y=0, facing +Y: opaque black in the middle, clear
// at the rim. Round, or a rectangle with rounded-off corners.
MeshData make_blob(bool rectangle);
// Unit ramp: bottom 1x1 at y=-0.5, rising from height 0 at z=+0.5 to 1 at z=-0.5.
MeshData make_wedge();
// Unit plane in XZ facing +Y, 1x1, centred.
MeshData make_plane();
// Unit quad in XY facing +Z.
MeshData make_quad();
// A round soft spot of unit size in XY facing +Z (camera-facing particles): white, opaque
// in the middle and fading out to clear at the rim.
MeshData make_soft_disc();
// A flat road strip along `path` (XZ polyline, y kept), `width` across; `bank_deg`
// per point tilts the strip about its centre line (empty = flat). UV-less, normals up.
// Fewer than two distinct points give an empty mesh.
MeshData make_road(const std::vector<glm::vec3>& path, float width,
                   const std::vector<float>& bank_deg = {});
// The parts baked into one mesh (vertex colours carry each part's colour).
MeshData make_compound(const std::vector<ModelPart>& parts);
// The parts baked into solids and shadows; `gradient` darkens each solid part towards its
// foot (0: flat colours, 0.2: a fifth darker at the bottom).
ModelMeshes make_model(const std::vector<ModelPart>& parts, float gradient);
// Appends `src` transformed by `m` and tinted by `colour` to `dst`.
void append_mesh(MeshData& dst, const MeshData& src, const glm::mat4& m, glm::vec4 colour);

}  // namespace eng
