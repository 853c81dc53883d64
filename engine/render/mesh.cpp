#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

namespace eng {

namespace {

MeshVertex vert(glm::vec3 p, glm::vec3 n) {
  return MeshVertex{p, n, {255, 255, 255, 255}};
}

// Adds a quad a-b-c-d (counter-clockwise seen from the side `n` points to).
void quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  for (glm::vec3 p : {a, b, c, d}) m.vertices.push_back(vert(p, n));
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

void tri(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  for (glm::vec3 p : {a, b, c}) m.vertices.push_back(vert(p, n));
  for (uint32_t i : {0u, 1u, 2u}) m.indices.push_back(base + i);
}

// Turns every triangle so that its front faces the way its vertices' normals point.
void face_outward(MeshData& m) {
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const MeshVertex& v0 = m.vertices[m.indices[t]];
    const MeshVertex& v1 = m.vertices[m.indices[t + 1]];
    const MeshVertex& v2 = m.vertices[m.indices[t + 2]];
    glm::vec3 face = glm::cross(v1.position - v0.position, v2.position - v0.position);
    glm::vec3 n = v0.normal + v1.normal + v2.normal;
    if (glm::dot(face, n) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

uint8_t to_byte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

MeshData make_box() {
  return make_box_faces(0x3f);
}

MeshData make_box_faces(uint8_t faces) {
  MeshData m;
  const float h = 0.5f;
  if (faces & kBoxFaceBits[0]) quad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  if (faces & kBoxFaceBits[1])
    quad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  if (faces & kBoxFaceBits[2]) quad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  if (faces & kBoxFaceBits[3])
    quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  if (faces & kBoxFaceBits[4]) quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  if (faces & kBoxFaceBits[5])
    quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  return m;
}

MeshData make_cylinder(int segments, float taper) {
  segments = std::clamp(segments, 3, 256);
  taper = std::clamp(std::isfinite(taper) ? taper : 1.0f, 0.0f, 8.0f);
  MeshData m;
  const float r = 0.5f, h = 0.5f, rt = r * taper;
  // A tapered side leans in: its normals tilt up by the slope.
  const float lean = r - rt;
  auto at = [&](int i) {
    float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    return glm::vec2(std::cos(a), -std::sin(a));  // clockwise in XZ = counter-clockwise from +Y
  };
  for (int i = 0; i < segments; ++i) {
    glm::vec2 a = at(i), b = at(i + 1);
    // Side: smooth normals per edge.
    auto base = static_cast<uint32_t>(m.vertices.size());
    glm::vec3 na = glm::normalize(glm::vec3(a.x, lean, a.y)),
              nb = glm::normalize(glm::vec3(b.x, lean, b.y));
    m.vertices.push_back(vert({a.x * r, -h, a.y * r}, na));
    m.vertices.push_back(vert({b.x * r, -h, b.y * r}, nb));
    m.vertices.push_back(vert({b.x * rt, h, b.y * rt}, nb));
    m.vertices.push_back(vert({a.x * rt, h, a.y * rt}, na));
    for (uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u}) m.indices.push_back(base + k);
    if (rt > 0) tri(m, {0, h, 0}, {a.x * rt, h, a.y * rt}, {b.x * rt, h, b.y * rt}, {0, 1, 0});
    tri(m, {0, -h, 0}, {b.x * r, -h, b.y * r}, {a.x * r, -h, a.y * r}, {0, -1, 0});
  }
  face_outward(m);
  return m;
}

MeshData make_sphere(int segments) {
  segments = std::clamp(segments, 4, 64);
  const int rings = std::max(2, segments / 2);
  MeshData m;
  auto at = [&](int ring, int seg) {
    float v = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(rings);
    float u = glm::two_pi<float>() * static_cast<float>(seg) / static_cast<float>(segments);
    return glm::vec3(std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u));
  };
  for (int ring = 0; ring < rings; ++ring)
    for (int seg = 0; seg < segments; ++seg) {
      glm::vec3 a = at(ring, seg), b = at(ring, seg + 1), c = at(ring + 1, seg + 1),
                d = at(ring + 1, seg);
      auto base = static_cast<uint32_t>(m.vertices.size());
      for (glm::vec3 p : {a, b, c, d}) m.vertices.push_back(vert(p * 0.5f, p));
      // The poles' quads are triangles: skip the one that has no area.
      if (ring > 0)
        for (uint32_t k : {0u, 1u, 2u}) m.indices.push_back(base + k);
      if (ring < rings - 1)
        for (uint32_t k : {0u, 2u, 3u}) m.indices.push_back(base + k);
    }
  face_outward(m);
  return m;
}

MeshData make_blob(bool rectangle) {
  MeshData m;
  const glm::vec3 up(0, 1, 0);
  auto add = [&](glm::vec3 p, uint8_t a) {
    m.vertices.push_back(MeshVertex{p, up, {0, 0, 0, a}});
    return static_cast<uint32_t>(m.vertices.size() - 1);
  };
  auto face_up = [&](uint32_t a, uint32_t b, uint32_t c) {
    glm::vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
    if (glm::cross(pb - pa, pc - pa).y < 0) std::swap(b, c);
    for (uint32_t i : {a, b, c}) m.indices.push_back(i);
  };
  if (!rectangle) {
    // A dark middle fading out to the rim: few triangles, for the many trees.
    const int n = 8;
    uint32_t centre = add({0, 0, 0}, 255);
    for (int i = 0; i < n; ++i) {
      float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(n);
      add({std::cos(a) * 0.5f, 0, std::sin(a) * 0.5f}, 0);
    }
    for (int i = 0; i < n; ++i) face_up(centre, centre + 1 + i, centre + 1 + (i + 1) % n);
    return m;
  }
  // A rectangle: a dark core reaching almost to the edges, fading out over the last fifth.
  const float c = 0.3f, e = 0.5f;
  const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  uint32_t in[4], out[4];
  for (int i = 0; i < 4; ++i) in[i] = add({corners[i].x * c, 0, corners[i].y * c}, 255);
  for (int i = 0; i < 4; ++i) out[i] = add({corners[i].x * e, 0, corners[i].y * e}, 0);
  face_up(in[0], in[1], in[2]);
  face_up(in[0], in[2], in[3]);
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    face_up(in[i], out[i], out[j]);
    face_up(in[i], out[j], in[j]);
  }
  return m;
}

MeshData make_wedge() {
  MeshData m;
  const float h = 0.5f;
  // Bottom, back (tall side at z=-h), slope, two triangular sides.
  quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  glm::vec3 slope = glm::normalize(glm::vec3(0, 1, 1));
  quad(m, {-h, -h, h}, {h, -h, h}, {h, h, -h}, {-h, h, -h}, slope);
  tri(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {1, 0, 0});
  tri(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, -h}, {-1, 0, 0});
  return m;
}

MeshData make_plane() {
  MeshData m;
  const float h = 0.5f;
  quad(m, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}, {0, 1, 0});
  return m;
}

MeshData make_quad() {
  MeshData m;
  const float h = 0.5f;
  quad(m, {-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, 1});
  return m;
}

MeshData make_soft_disc() {
  MeshData m;
  const glm::vec3 n(0, 0, 1);
  auto add = [&](float r, float a, uint8_t alpha) {
    m.vertices.push_back(
        MeshVertex{{std::cos(a) * r, std::sin(a) * r, 0}, n, {255, 255, 255, alpha}});
  };
  // A solid core out to half the radius, then a soft edge: a puff, not a square. Eight
  // sides and no centre vertex: a software rasteriser pays for every small block each
  // triangle touches, and a fan's twelve wedges all touch the middle ones.
  const int k = 8;
  const float core = 0.25f, rim = 0.5f;
  for (int i = 0; i < k; ++i) {
    float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(k);
    add(core, a, 255);
    add(rim, a, 0);
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(k); ++i) {
    uint32_t ci = 2 * i, cj = 2 * ((i + 1) % k);  // core vertices; rim ones follow each
    for (uint32_t v : {ci, ci + 1, cj + 1, ci, cj + 1, cj}) m.indices.push_back(v);
  }
  // The core in a zig-zag strip, counter-clockwise: 0, 7, 1, 6, 2, 5, 3, 4.
  uint32_t strip[k];
  for (int i = 0, lo = 0, hi = k - 1; i < k; ++i) strip[i] = 2 * (i % 2 ? hi-- : lo++);
  for (int t = 0; t + 2 < k; ++t) {
    uint32_t a = strip[t], b = strip[t + 1], c = strip[t + 2];
    if (t % 2) std::swap(a, b);
    for (uint32_t v : {a, c, b}) m.indices.push_back(v);
  }
  return m;
}

MeshData make_road(const std::vector<glm::vec3>& path_in, float width,
                   const std::vector<float>& bank_deg) {
  MeshData m;
  // Drop repeated points: they have no direction.
  std::vector<glm::vec3> path;
  std::vector<float> bank;
  for (size_t i = 0; i < path_in.size(); ++i) {
    glm::vec3 d = path.empty() ? glm::vec3(1) : path_in[i] - path.back();
    if (!path.empty() && glm::dot(glm::vec2(d.x, d.z), glm::vec2(d.x, d.z)) < 1e-10f) continue;
    path.push_back(path_in[i]);
    bank.push_back(i < bank_deg.size() ? bank_deg[i] : 0.0f);
  }
  if (path.size() < 2 || !(width > 0)) return m;
  const float half = width * 0.5f;
  std::vector<MeshVertex> cross;  // left and right of each point
  for (size_t i = 0; i < path.size(); ++i) {
    glm::vec3 prev = path[i == 0 ? 0 : i - 1], next = path[std::min(i + 1, path.size() - 1)];
    glm::vec3 dir = next - prev;
    dir.y = 0;
    dir = glm::normalize(dir);
    glm::vec3 side(-dir.z, 0, dir.x);  // right of the direction of travel, seen from above
    float b = glm::radians(bank[i]);
    glm::vec3 across = side * std::cos(b) + glm::vec3(0, std::sin(b), 0);
    glm::vec3 up = glm::normalize(glm::cross(across, dir));
    cross.push_back(vert(path[i] - across * half, up));
    cross.push_back(vert(path[i] + across * half, up));
  }
  // Where the strip runs straight, one long quad instead of a quad a point: every triangle
  // costs a software rasteriser its edges' worth of blocks. A cross-section is left out
  // when it lies on the straight strip between its kept neighbours (a few metres apart at
  // most: the haze is worked out at the vertices).
  constexpr float kOff = 1e-3f, kRun = 8.0f;
  auto on_segment = [](const MeshVertex& a, const MeshVertex& b, const MeshVertex& p) {
    glm::vec3 ab = b.position - a.position, ap = p.position - a.position;
    float len2 = glm::dot(ab, ab);
    if (len2 <= 0) return false;
    float t = glm::dot(ap, ab) / len2;
    glm::vec3 off = ap - ab * t;
    return t > 0 && t < 1 && glm::dot(off, off) < kOff * kOff &&
           glm::dot(a.normal, p.normal) > 0.99999f && glm::dot(b.normal, p.normal) > 0.99999f;
  };
  std::vector<size_t> kept{0};
  for (size_t end = 2; end < path.size(); ++end) {
    const size_t from = kept.back();
    bool straight = glm::distance(path[from], path[end]) <= kRun;
    for (size_t i = from + 1; straight && i < end; ++i)
      straight = on_segment(cross[2 * from], cross[2 * end], cross[2 * i]) &&
                 on_segment(cross[2 * from + 1], cross[2 * end + 1], cross[2 * i + 1]);
    if (!straight) kept.push_back(end - 1);
  }
  kept.push_back(path.size() - 1);
  for (size_t i : kept) {
    m.vertices.push_back(cross[2 * i]);
    m.vertices.push_back(cross[2 * i + 1]);
  }
  for (uint32_t i = 0; i + 1 < kept.size(); ++i) {
    uint32_t l0 = 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
    for (uint32_t k : {l0, l1, r1, l0, r1, r0}) m.indices.push_back(k);
  }
  // Fronts face up whichever way the path turns.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    glm::vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
              c = m.vertices[m.indices[t + 2]].position;
    if (glm::cross(b - a, c - a).y < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
  for (MeshVertex& v : m.vertices)
    if (v.normal.y < 0) v.normal = -v.normal;
  return m;
}

void append_mesh(MeshData& dst, const MeshData& src, const glm::mat4& mat, glm::vec4 colour) {
  auto base = static_cast<uint32_t>(dst.vertices.size());
  glm::mat3 nm = glm::inverseTranspose(glm::mat3(mat));
  bool flip = glm::determinant(glm::mat3(mat)) < 0;  // a mirror turns faces inside out
  for (const MeshVertex& v : src.vertices) {
    MeshVertex o;
    o.position = glm::vec3(mat * glm::vec4(v.position, 1));
    glm::vec3 n = nm * v.normal;
    float len = glm::length(n);
    o.normal = len > 0 ? n / len : v.normal;
    for (int k = 0; k < 4; ++k) o.colour[k] = to_byte(v.colour[k] / 255.0f * colour[k]);
    dst.vertices.push_back(o);
  }
  for (size_t t = 0; t + 2 < src.indices.size(); t += 3) {
    dst.indices.push_back(base + src.indices[t]);
    dst.indices.push_back(base + src.indices[t + (flip ? 2 : 1)]);
    dst.indices.push_back(base + src.indices[t + (flip ? 1 : 2)]);
  }
}

namespace {

MeshData primitive(const ModelPart& p) {
  switch (p.kind) {
    case PrimitiveKind::box:
      return make_box_faces(p.faces);
    case PrimitiveKind::cylinder:
      return make_cylinder(p.segments, p.taper);
    case PrimitiveKind::wedge:
      return make_wedge();
    case PrimitiveKind::plane:
      return make_plane();
    case PrimitiveKind::sphere:
      return make_sphere(p.segments);
    case PrimitiveKind::blob:
      return make_blob(false);
    case PrimitiveKind::blob_rect:
      return make_blob(true);
  }
  return make_box();
}

bool is_shadow(PrimitiveKind k) {
  return k == PrimitiveKind::blob || k == PrimitiveKind::blob_rect;
}

}  // namespace

MeshData make_compound(const std::vector<ModelPart>& parts) {
  MeshData out;
  for (const ModelPart& p : parts) append_mesh(out, primitive(p), p.local, p.colour);
  return out;
}

ModelMeshes make_model(const std::vector<ModelPart>& parts, float gradient) {
  ModelMeshes out;
  gradient = std::clamp(std::isfinite(gradient) ? gradient : 0.0f, 0.0f, 1.0f);
  for (const ModelPart& p : parts) {
    MeshData unit = primitive(p);
    if (is_shadow(p.kind)) {
      append_mesh(out.shadow, unit, p.local, p.colour);
      continue;
    }
    // Unit primitives stand from y=-0.5 to 0.5: the foot is shaded down by `gradient`.
    if (gradient > 0)
      for (MeshVertex& v : unit.vertices) {
        float k = 1.0f - gradient * (0.5f - std::clamp(v.position.y, -0.5f, 0.5f));
        for (int c = 0; c < 3; ++c) v.colour[c] = to_byte(v.colour[c] / 255.0f * k);
      }
    append_mesh(out.solid, unit, p.local, p.colour);
  }
  return out;
}

}  // namespace eng
