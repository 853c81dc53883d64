#include "engine/render/renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <limits>
#include <map>

#include "engine/platform/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/window.h"

namespace eng {

using namespace gl;

namespace {

// Shaders are written once in the common subset of GLSL 3.30 and GLSL ES 3.00;
// only the #version line differs.
const char* kMeshVs = R"(
precision highp float;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec4 i_n0;
layout(location = 8) in vec4 i_n1;
layout(location = 9) in vec4 i_n2;
layout(location = 10) in vec4 i_colour;
uniform mat4 u_view_proj;
uniform vec3 u_to_light;
uniform vec3 u_light_colour;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_fog_colour;
uniform vec3 u_fog_centre;
uniform vec3 u_fog_axes;
uniform vec2 u_fog;  // start, 1 / (end - start); 0 when there is no fog
out vec4 v_colour;
// Everything is lit per vertex: the fragments only pass on their colour.
void main() {
  mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 world = m * vec4(a_pos, 1.0);
  gl_Position = u_view_proj * world;
  vec3 n = normalize(mat3(i_n0.xyz, i_n1.xyz, i_n2.xyz) * a_normal);
  vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
  vec3 lit = ambient + u_light_colour * max(dot(n, u_to_light), 0.0);
  vec4 c = a_colour * i_colour;
  vec3 rgb = c.rgb * mix(vec3(1.0), lit, i_n0.w);
  float f = clamp((length((world.xyz - u_fog_centre) * u_fog_axes) - u_fog.x) * u_fog.y, 0.0, 1.0);
  f = f * f * (3.0 - 2.0 * f) * i_n1.w;
  // Premultiplied; what is see-through fades away into the haze, what is solid takes its colour.
  float a = c.a < 0.999 ? c.a * (1.0 - f) : 1.0;
  v_colour = vec4(mix(rgb, u_fog_colour, f) * a, a);
}
)";

const char* kMeshFs = R"(
precision mediump float;
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = v_colour; }
)";

const char* kUiVs = R"(
precision highp float;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform vec2 u_screen;
// The colour before the uv, here and in the fragment shaders: in the other order Mesa's
// fast path for textured quads (llvmpipe 22) tints them with the uv from the second frame on.
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
  v_uv = a_uv;
  v_colour = a_colour;
}
)";

const char* kUiFs = R"(
precision mediump float;
uniform sampler2D u_atlas;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
// One bilinear sample of one RGBA texture: the cheapest shape for software GL.
void main() { o_colour = texture(u_atlas, v_uv) * v_colour; }
)";

// Per-instance data: model matrix, normal matrix columns (w of the first = lit weight, of
// the second = fog weight), colour.
struct Instance {
  float m[16];
  float n[12];
  float c[4];
};
static_assert(sizeof(Instance) == 128);

// Limits of the opaque sort key (mesh in 16 bits, call order in 24).
constexpr size_t kMaxMeshes = 0xffff;
constexpr size_t kMaxQueued = 0xffffff;

// An opaque instance as the still layer knows it. Two that compare equal draw the same pixels.
struct Kept {
  uint64_t hash;
  uint32_t mesh;
  uint32_t version;  // of the mesh's contents
  uint32_t ground;
  uint32_t queued;  // where it is in this frame's lists (not compared)
  Instance inst;
};

uint64_t hash_of(const Kept& k) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ (static_cast<uint64_t>(k.mesh) << 32 | k.version) ^
               (static_cast<uint64_t>(k.ground) << 31);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&k.inst);
  for (size_t i = 0; i < sizeof(Instance); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return h;
}

int compare(const Kept& a, const Kept& b) {
  if (a.hash != b.hash) return a.hash < b.hash ? -1 : 1;
  if (a.mesh != b.mesh) return a.mesh < b.mesh ? -1 : 1;
  if (a.version != b.version) return a.version < b.version ? -1 : 1;
  if (a.ground != b.ground) return a.ground < b.ground ? -1 : 1;
  return std::memcmp(&a.inst, &b.inst, sizeof(Instance));
}

// Everything besides the instances that a frame's 3D picture depends on, compared bit for bit.
using ViewKey = std::array<float, 69>;

// A thing that stood still enters the still layer at the latest this many frames later; a
// thing that only ever stops for a frame then makes it drawn afresh at most once that often.
constexpr int kStillRedrawGap = 30;

constexpr GLuint kInstanceFirstAttrib = 3;
constexpr int kInstanceAttribs = 8;

GLuint compile(GLenum type, const std::string& src, std::string* err) {
  GLuint s = api.CreateShader(type);
  const char* p = src.c_str();
  api.ShaderSource(s, 1, &p, nullptr);
  api.CompileShader(s);
  GLint ok = 0;
  api.GetShaderiv(s, kCompileStatus, &ok);
  if (!ok) {
    char log_text[1024] = {};
    api.GetShaderInfoLog(s, sizeof log_text, nullptr, log_text);
    if (err) *err = std::string("shader: ") + log_text;
    api.DeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* header, const char* vs, const char* fs, std::string* err) {
  GLuint v = compile(kVertexShader, std::string(header) + vs, err);
  if (!v) return 0;
  GLuint f = compile(kFragmentShader, std::string(header) + fs, err);
  if (!f) {
    api.DeleteShader(v);
    return 0;
  }
  GLuint p = api.CreateProgram();
  api.AttachShader(p, v);
  api.AttachShader(p, f);
  api.LinkProgram(p);
  api.DeleteShader(v);
  api.DeleteShader(f);
  GLint ok = 0;
  api.GetProgramiv(p, kLinkStatus, &ok);
  if (!ok) {
    char log_text[1024] = {};
    api.GetProgramInfoLog(p, sizeof log_text, nullptr, log_text);
    if (err) *err = std::string("program: ") + log_text;
    api.DeleteProgram(p);
    return 0;
  }
  return p;
}

GLuint make_texture(int w, int h, GLenum internal, GLenum format, GLenum type, const void* data,
                    bool mips) {
  GLuint t = 0;
  api.GenTextures(1, &t);
  api.BindTexture(kTexture2D, t);
  api.PixelStorei(kUnpackAlignment, 1);
  api.TexImage2D(kTexture2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, data);
  api.TexParameteri(kTexture2D, kTextureWrapS, kClampToEdge);
  api.TexParameteri(kTexture2D, kTextureWrapT, kClampToEdge);
  api.TexParameteri(kTexture2D, kTextureMagFilter, kLinear);
  if (mips) {
    // Two levels down keeps a cell's margin between neighbours.
    api.TexParameteri(kTexture2D, kTextureMaxLevel, 2);
    api.GenerateMipmap(kTexture2D);
    api.TexParameteri(kTexture2D, kTextureMinFilter, kLinearMipmapLinear);
  } else {
    api.TexParameteri(kTexture2D, kTextureMaxLevel, 0);
    api.TexParameteri(kTexture2D, kTextureMinFilter, kLinear);
  }
  return t;
}

// The sky: a band across the view from its top edge down to just below the horizon, at
// the far end of the depth range, coloured by how high each row looks. It covers only what
// can be sky; the clear colour (the haze's) lies beyond the land's edge below it. Empty
// when the view holds no sky (looking down steeply).
MeshData make_sky_band(const glm::mat4& view_proj, glm::vec3 cam_pos, glm::vec3 cam_back,
                       float far_clip, glm::vec3 top, glm::vec3 horizon) {
  MeshData d;
  glm::vec3 ahead(-cam_back.x, 0, -cam_back.z);
  if (glm::dot(ahead, ahead) < 1e-6f) return d;
  ahead = glm::normalize(ahead);
  glm::vec4 h = view_proj * glm::vec4(cam_pos + ahead * far_clip * 0.5f, 1.0f);
  float horizon_y = h.w > 0 ? h.y / h.w : -1.0f;
  float bottom = std::max(horizon_y - 0.12f, -1.0f);
  if (bottom >= 1.0f) return d;
  const glm::mat4 inv = glm::inverse(view_proj);
  auto unproject = [&](float x, float y) {
    glm::vec4 p = inv * glm::vec4(x, y, 0.9995f, 1.0f);
    return glm::vec3(p) / p.w;
  };
  const int rows = 5;
  for (int r = 0; r < rows; ++r) {
    float y = bottom + (1.0f - bottom) * static_cast<float>(r) / (rows - 1);
    glm::vec3 mid = glm::normalize(unproject(0, y) - cam_pos);
    float t =
        std::clamp(std::asin(std::clamp(mid.y, -1.0f, 1.0f)) / glm::radians(55.0f), 0.0f, 1.0f);
    glm::vec3 c = glm::mix(horizon, top, std::sqrt(t));
    for (float x : {-1.0f, 1.0f}) {
      MeshVertex v{unproject(x, y), {0, 0, 1}, {}};
      for (int k = 0; k < 3; ++k) v.colour[k] = static_cast<uint8_t>(std::lround(c[k] * 255));
      v.colour[3] = 255;
      d.vertices.push_back(v);
    }
  }
  for (uint32_t r = 0; r + 1 < rows; ++r) {
    uint32_t a = 2 * r, b = a + 1, c = a + 2, e = a + 3;
    for (uint32_t k : {a, b, e, a, e, c}) d.indices.push_back(k);
  }
  // Fronts towards the camera, whichever way the view is mirrored.
  for (size_t t = 0; t + 2 < d.indices.size(); t += 3) {
    glm::vec3 p0 = d.vertices[d.indices[t]].position, p1 = d.vertices[d.indices[t + 1]].position,
              p2 = d.vertices[d.indices[t + 2]].position;
    if (glm::dot(glm::cross(p1 - p0, p2 - p0), cam_pos - p0) < 0)
      std::swap(d.indices[t + 1], d.indices[t + 2]);
  }
  return d;
}

}  // namespace

struct Renderer::Impl {
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei index_count = 0;
    glm::vec3 centre{0};  // bounding sphere in the mesh's own frame
    float radius = 0;
    bool translucent = false;  // some vertex is not opaque: drawn in the blended pass
    uint32_t version = 0;      // counts the replacements of its contents
  };
  struct Queued {
    uint32_t mesh;
    float depth;  // distance in front of the camera
    bool blended;
    bool ground;        // opaque, drawn after the rest
    bool still = true;  // opaque: in the still layer (or drawn with it), not over it
  };
  // How the frame's first draw of meshes uses the still layer.
  enum class Layer {
    off,     // everything drawn, nothing kept
    full,    // the view changed: everything drawn, the layer forgotten
    redraw,  // the layer drawn afresh from what stood still, then the rest over it
    reuse,   // the layer copied in, then what is new over it
    same,    // the same frame as the last: the target already holds it
  };
  GLuint mesh_prog = 0, ui_prog = 0, plain_prog = 0;
  GLint u_view_proj = -1, u_to_light = -1, u_light_colour = -1, u_sky_ambient = -1,
        u_ground_ambient = -1, u_fog_colour = -1, u_fog_centre = -1, u_fog_axes = -1, u_fog = -1;
  GLint u_screen = -1, u_atlas = -1, u_plain_screen = -1;
  GLuint ui_tex = 0;
  GLuint instance_vbo = 0;
  GLuint ui_vao = 0, ui_vbo = 0, ui_ibo = 0;
  size_t ui_ibo_quads = 0;
  // The 3D's own target, when the window has no depth buffer: drawn upside down (its first
  // row is the picture's top, as the window's is) in the window's channel order, so that
  // copying it onto the window is a plain copy of memory.
  bool offscreen = false;
  GLuint target_fbo = 0, target_colour = 0, target_depth = 0;
  GLint target_internal = static_cast<GLint>(kRgba8);
  GLenum target_format = kRgba, target_type = kUnsignedByte;
  glm::ivec2 target_size{0, 0};
  bool scene_open = false;  // this frame's 3D has begun (the target is bound and cleared)
  glm::vec4 clear_colour{0, 0, 0, 1};
  std::vector<GpuMesh> meshes{GpuMesh{}};  // [0] is none
  std::map<std::string, uint32_t, std::less<>> keys;
  MeshId box, quad, disc, sky;

  // Frame lists.
  std::vector<Instance> instances;
  std::vector<Queued> queued;
  std::vector<std::pair<uint64_t, uint32_t>> opaque_keys;
  std::vector<std::pair<float, uint32_t>> blend_keys;
  std::vector<float> nearest;  // per mesh: its nearest queued instance (opaque order)
  std::vector<Instance> staged;
  std::vector<uint32_t> staged_mesh;

  glm::mat4 view{1}, proj{1}, view_proj{1};
  glm::vec4 planes[6];  // the view's frustum, inward normals (world space)
  bool orthographic = false;
  float far_clip = 1000.0f;
  glm::vec3 cam_pos{0}, cam_right{1, 0, 0}, cam_up{0, 1, 0}, cam_back{0, 0, 1};
  LightSettings light;
  bool sky_wanted = false;  // draw_sky() was called for this camera

  // The still layer. While the view stays the same, the opaque instances that stood still a
  // frame are drawn once, with the sky, into a target of their own; a frame copies that
  // (colour and depth) into the 3D's target and draws only what is new or moved over it, then
  // the blended pass. It serves the frame's first draw of meshes; a later one (another camera,
  // after clear_depth) draws everything over it, as without it.
  bool layer_on = true;
  bool meshes_drawn = false;  // this frame's 3D has drawn (or cleared) something already
  GLuint still_fbo = 0, still_colour = 0, still_depth = 0;
  glm::ivec2 still_size{0, 0};
  bool still_valid = false;   // the still target holds `still` as `still_view` sees it
  bool has_last = false;      // `last`, `last_blended` and `last_view` are the last frame's
  bool target_exact = false;  // the 3D target holds the last frame's first draw, untouched
  int frames_since_redraw = 0;
  // Pixels of the target (x0, y0, x1, y1): where the last frame drew over the still layer's
  // picture (elsewhere the target still holds that picture), and what this frame copies in.
  glm::ivec4 drawn_over{0}, copy_rect{0};
  ViewKey still_view{}, last_view{}, sky_view{};
  bool sky_built = false, sky_band = false;  // the band under "sky" is `sky_view`'s
  std::vector<Kept> kept, blended_now, still, last, last_blended;
  std::vector<uint32_t> order;  // `kept` sorted
  std::vector<uint8_t> hit, cached;

  ViewKey view_key(glm::ivec2 size, bool sky) const {
    ViewKey k{};
    size_t n = 0;
    auto put = [&](const float* p, size_t count) {
      for (size_t i = 0; i < count; ++i) k[n++] = p[i];
    };
    put(glm::value_ptr(view), 16);
    put(glm::value_ptr(proj), 16);
    const LightSettings& l = light;
    for (const glm::vec3* v :
         {&l.direction, &l.colour, &l.sky_ambient, &l.ground_ambient, &l.fog_colour, &l.fog_centre,
          &l.fog_axes, &l.sky_top, &l.sky_horizon})
      put(glm::value_ptr(*v), 3);
    k[n++] = l.fog_start;
    k[n++] = l.fog_end;
    k[n++] = l.fog_from_camera ? 1.0f : 0.0f;
    put(glm::value_ptr(clear_colour), 4);
    k[n++] = static_cast<float>(size.x);
    k[n++] = static_cast<float>(size.y);
    k[n++] = sky ? 1.0f : 0.0f;
    return k;
  }

  // Marks in `hit` the frame's opaque instances found in `against` (sorted; each of its
  // entries matches one); returns how many of `against` found none.
  size_t match(const std::vector<Kept>& against) {
    hit.assign(kept.size(), 0);
    size_t i = 0, j = 0, missing = 0;
    while (i < order.size() && j < against.size()) {
      int c = compare(kept[order[i]], against[j]);
      if (c == 0) {
        hit[order[i++]] = 1;
        ++j;
      } else if (c < 0) {
        ++i;
      } else {
        ++missing;
        ++j;
      }
    }
    return missing + (against.size() - j);
  }

  // Chooses how the frame's first draw of meshes uses the still layer, and marks the queued
  // opaque instances drawn over it (`still` false).
  Layer plan(glm::ivec2 size, bool sky) {
    const ViewKey key = view_key(size, sky);
    kept.clear();
    blended_now.clear();
    for (size_t i = 0; i < queued.size(); ++i) {
      const Queued& q = queued[i];
      Kept k{0, q.mesh, meshes[q.mesh].version, q.ground, static_cast<uint32_t>(i), instances[i]};
      k.hash = hash_of(k);
      (q.blended ? blended_now : kept).push_back(k);
    }
    order.resize(kept.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return compare(kept[a], kept[b]) < 0; });
    const bool same_view = has_last && key == last_view;
    auto same_blended = [&] {
      if (blended_now.size() != last_blended.size()) return false;
      for (size_t i = 0; i < blended_now.size(); ++i)
        if (compare(blended_now[i], last_blended[i]) != 0) return false;
      return true;
    };
    Layer mode = Layer::full;
    if (same_view && target_exact && kept.size() == last.size() && match(last) == 0 &&
        same_blended()) {
      mode = Layer::same;
    } else if (same_view && still_valid && key == still_view && match(still) == 0) {
      mode = Layer::reuse;
      for (size_t i = 0; i < kept.size(); ++i) queued[kept[i].queued].still = hit[i] != 0;
      // Something new that stood still since the last frame: into the layer, now and then.
      if (frames_since_redraw >= kStillRedrawGap) {
        cached.swap(hit);
        match(last);
        for (size_t i = 0; i < kept.size() && mode == Layer::reuse; ++i)
          if (!cached[i] && hit[i]) mode = Layer::redraw;
      }
    } else if (same_view) {
      mode = Layer::redraw;
    }
    if (mode == Layer::redraw) {
      match(last);
      still.clear();
      for (uint32_t i : order)
        if (hit[i]) still.push_back(kept[i]);
      for (size_t i = 0; i < kept.size(); ++i) queued[kept[i].queued].still = hit[i] != 0;
      if (still.empty()) {
        // Nothing stood still: nothing worth keeping.
        mode = Layer::full;
        for (const Kept& k : kept) queued[k.queued].still = true;
      } else {
        still_view = key;
        still_valid = true;
        frames_since_redraw = 0;
      }
    }
    if (mode == Layer::full) still_valid = false;
    if (mode == Layer::reuse || mode == Layer::redraw) {
      const glm::ivec4 over = drawn_over_bounds(size);
      // Only where the last frame or this one draws over the picture, when the target still
      // holds the last frame's.
      copy_rect = target_exact && size == target_size ? joined(over, drawn_over)
                                                      : glm::ivec4(0, 0, size.x, size.y);
      drawn_over = over;
    }
    last.clear();
    for (uint32_t i : order) last.push_back(kept[i]);
    last_blended.swap(blended_now);
    last_view = key;
    has_last = true;
    ++frames_since_redraw;
    return mode;
  }

  glm::ivec4 whole() const { return {0, 0, target_size.x, target_size.y}; }

  // Where on the target the queued instances drawn over the still layer can land: their
  // bounding spheres' boxes, seen through the camera (the whole target when one reaches
  // behind it).
  glm::ivec4 drawn_over_bounds(glm::ivec2 size) const {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (size_t i = 0; i < queued.size(); ++i) {
      const Queued& q = queued[i];
      if (q.still && !q.blended) continue;
      const GpuMesh& g = meshes[q.mesh];
      const glm::mat4 model = glm::make_mat4(instances[i].m);
      const glm::vec3 centre(model * glm::vec4(g.centre, 1.0f));
      const float r =
          g.radius * std::sqrt(std::max({glm::dot(model[0], model[0]), glm::dot(model[1], model[1]),
                                         glm::dot(model[2], model[2])}));
      for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner =
            centre + r * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
        const glm::vec4 p = view_proj * glm::vec4(corner, 1.0f);
        if (!(p.w > 1e-5f)) return {0, 0, size.x, size.y};
        // The target's rows run from the picture's top.
        const glm::vec2 ndc(p.x / p.w, -p.y / p.w);
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
      }
    }
    if (lo.x > hi.x) return glm::ivec4(0);
    const glm::vec2 s(size);
    auto px = [&](glm::vec2 ndc, float grow) { return (ndc + 1.0f) * 0.5f * s + grow; };
    const glm::vec2 a = glm::clamp(glm::floor(px(lo, -2.0f)), glm::vec2(0), s);
    const glm::vec2 b = glm::clamp(glm::ceil(px(hi, 2.0f)), glm::vec2(0), s);
    if (a.x >= b.x || a.y >= b.y) return glm::ivec4(0);
    return {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
            static_cast<int>(b.y)};
  }

  static glm::ivec4 joined(glm::ivec4 a, glm::ivec4 b) {
    if (a.x >= a.z || a.y >= a.w) return b;
    if (b.x >= b.z || b.y >= b.w) return a;
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
  }

  // Copies colour and depth between the 3D's target and the still layer's: all of it into
  // the layer, `copy_rect` out of it.
  void copy_layer(bool into_still) {
    if (into_still && still_size != target_size) {
      if (!still_fbo) {
        api.GenFramebuffers(1, &still_fbo);
        api.GenTextures(1, &still_colour);
        api.GenRenderbuffers(1, &still_depth);
      }
      api.BindTexture(kTexture2D, still_colour);
      api.TexParameteri(kTexture2D, kTextureMinFilter, kNearest);
      api.TexParameteri(kTexture2D, kTextureMagFilter, kNearest);
      api.TexParameteri(kTexture2D, kTextureMaxLevel, 0);
      api.TexImage2D(kTexture2D, 0, target_internal, target_size.x, target_size.y, 0, target_format,
                     target_type, nullptr);
      api.BindRenderbuffer(kRenderbuffer, still_depth);
      api.RenderbufferStorage(kRenderbuffer, kDepthComponent32f, target_size.x, target_size.y);
      api.BindFramebuffer(kFramebuffer, still_fbo);
      api.FramebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2D, still_colour, 0);
      api.FramebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, still_depth);
      still_size = target_size;
    }
    const glm::ivec4 r = into_still ? whole() : copy_rect;
    if (r.x >= r.z || r.y >= r.w) return;
    api.BindFramebuffer(kReadFramebuffer, into_still ? target_fbo : still_fbo);
    api.BindFramebuffer(kDrawFramebuffer, into_still ? still_fbo : target_fbo);
    api.BlitFramebuffer(r.x, r.y, r.z, r.w, r.x, r.y, r.z, r.w, kColorBufferBit | kDepthBufferBit,
                        kNearest);
    api.BindFramebuffer(kFramebuffer, target_fbo);
  }
  bool gl_error_logged = false;
  int frames_since_error_check = 0;  // the browser checks for GL errors once in a while

  void upload_instances(const std::vector<Instance>& v) {
    api.BindBuffer(kArrayBuffer, instance_vbo);
    api.BufferData(kArrayBuffer, static_cast<GLsizeiptr>(v.size() * sizeof(Instance)), v.data(),
                   kStreamDraw);
  }

  void draw_run(uint32_t mesh, size_t first, size_t count) {
    const GpuMesh& g = meshes[mesh];
    api.BindVertexArray(g.vao);
    api.BindBuffer(kArrayBuffer, instance_vbo);
    // No base-instance in the common subset: point the instance attributes at the run.
    for (int k = 0; k < kInstanceAttribs; ++k)
      api.VertexAttribPointer(kInstanceFirstAttrib + k, 4, kFloat, kFalse, sizeof(Instance),
                              reinterpret_cast<const void*>(first * sizeof(Instance) + k * 16));
    api.DrawElementsInstanced(kTriangles, g.index_count, kUnsignedInt, nullptr,
                              static_cast<GLsizei>(count));
  }

  // Binds the target for this frame's 3D, cleared (unless `clear` is false), on its first use;
  // false when it cannot.
  bool open_scene(glm::ivec2 size, bool clear = true) {
    if (!offscreen || scene_open) return true;
    if (size.x <= 0 || size.y <= 0) return false;
    if (size != target_size) {
      api.BindTexture(kTexture2D, target_colour);
      api.TexImage2D(kTexture2D, 0, target_internal, size.x, size.y, 0, target_format, target_type,
                     nullptr);
      api.BindRenderbuffer(kRenderbuffer, target_depth);
      api.RenderbufferStorage(kRenderbuffer, kDepthComponent32f, size.x, size.y);
      target_size = size;
      target_exact = false;
    }
    api.BindFramebuffer(kFramebuffer, target_fbo);
    api.Viewport(0, 0, size.x, size.y);
    scene_open = true;
    if (clear) clear_scene();
    return true;
  }

  void clear_scene() {
    api.DepthMask(kTrue);
    api.ClearColor(clear_colour.r, clear_colour.g, clear_colour.b, clear_colour.a);
    api.Clear(kColorBufferBit | kDepthBufferBit);
  }

  // The window again: the frame's 3D copied onto it, or its clear colour when there was none.
  void close_scene() {
    if (!offscreen) return;
    api.BindFramebuffer(kFramebuffer, 0);
    if (!scene_open) {
      api.ClearColor(clear_colour.r, clear_colour.g, clear_colour.b, clear_colour.a);
      api.Clear(kColorBufferBit);
      return;
    }
    scene_open = false;
    // Turned over in GL's terms, as the target was drawn; the window's rows run from the
    // top, so for the driver the two agree and the copy is one of memory.
    api.BindFramebuffer(kReadFramebuffer, target_fbo);
    api.BlitFramebuffer(0, target_size.y, target_size.x, 0, 0, 0, target_size.x, target_size.y,
                        kColorBufferBit, kNearest);
    api.BindFramebuffer(kFramebuffer, 0);
  }

  void ensure_ui_indices(size_t quads) {
    if (quads <= ui_ibo_quads) return;
    size_t cap = std::max<size_t>(quads, std::max<size_t>(4096, ui_ibo_quads * 2));
    std::vector<uint32_t> idx(cap * 6);
    for (size_t q = 0; q < cap; ++q) {
      auto b = static_cast<uint32_t>(q * 4);
      const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
      std::copy(pattern, pattern + 6, &idx[q * 6]);
    }
    api.BindVertexArray(ui_vao);
    api.BindBuffer(kElementArrayBuffer, ui_ibo);
    api.BufferData(kElementArrayBuffer, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                   kStaticDraw);
    ui_ibo_quads = cap;
  }
};

Renderer::Renderer(Window& window)
    : window_(&window), texts_(fonts_), ui_(sprites_, texts_), impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Renderer> Renderer::create(Window& window, const Options& options,
                                           std::string* why) {
  return create_with(window, make_interface_art(options.fonts), why);
}

std::unique_ptr<Renderer> Renderer::create_with(Window& window, InterfaceArt art,
                                                std::string* why) {
  if (!art.problem.empty()) {
    if (why) *why = "fonts: " + art.problem;
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer(window));
  std::string err;
  r->fonts_ = std::move(art.fonts);
  r->sprites_ = std::move(art.sprites);
  Impl& m = *r->impl_;
  const char* header =
      window.flavour() == GlFlavour::es_30 ? "#version 300 es\n" : "#version 330 core\n";
  m.mesh_prog = link(header, kMeshVs, kMeshFs, &err);
  m.ui_prog = m.mesh_prog ? link(header, kUiVs, kUiFs, &err) : 0;
  // Plain quads: the colour alone, which is what the meshes' fragments do. A branch would
  // not spare the sample (software GL runs both sides), a program of their own does.
  m.plain_prog = m.ui_prog ? link(header, kUiVs, kMeshFs, &err) : 0;
  if (!m.mesh_prog || !m.ui_prog || !m.plain_prog) {
    if (why) *why = err;
    return nullptr;
  }
  m.u_view_proj = api.GetUniformLocation(m.mesh_prog, "u_view_proj");
  m.u_to_light = api.GetUniformLocation(m.mesh_prog, "u_to_light");
  m.u_light_colour = api.GetUniformLocation(m.mesh_prog, "u_light_colour");
  m.u_sky_ambient = api.GetUniformLocation(m.mesh_prog, "u_sky_ambient");
  m.u_ground_ambient = api.GetUniformLocation(m.mesh_prog, "u_ground_ambient");
  m.u_fog_colour = api.GetUniformLocation(m.mesh_prog, "u_fog_colour");
  m.u_fog_centre = api.GetUniformLocation(m.mesh_prog, "u_fog_centre");
  m.u_fog_axes = api.GetUniformLocation(m.mesh_prog, "u_fog_axes");
  m.u_fog = api.GetUniformLocation(m.mesh_prog, "u_fog");
  m.u_screen = api.GetUniformLocation(m.ui_prog, "u_screen");
  m.u_atlas = api.GetUniformLocation(m.ui_prog, "u_atlas");
  m.u_plain_screen = api.GetUniformLocation(m.plain_prog, "u_screen");
  m.ui_tex = r->upload_ui_atlas(art);

  api.GenBuffers(1, &m.instance_vbo);
  api.GenVertexArrays(1, &m.ui_vao);
  api.GenBuffers(1, &m.ui_vbo);
  api.GenBuffers(1, &m.ui_ibo);
  api.BindVertexArray(m.ui_vao);
  api.BindBuffer(kArrayBuffer, m.ui_vbo);
  api.EnableVertexAttribArray(0);
  api.VertexAttribPointer(0, 2, kFloat, kFalse, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, pos)));
  api.EnableVertexAttribArray(1);
  api.VertexAttribPointer(1, 2, kFloat, kFalse, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
  api.EnableVertexAttribArray(2);
  api.VertexAttribPointer(2, 4, kUnsignedByte, kTrue, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, colour)));
  m.ensure_ui_indices(4096);
  api.BindVertexArray(0);

  m.offscreen = !window.has_depth();
  if (m.offscreen) {
    api.GenTextures(1, &m.target_colour);
    api.BindTexture(kTexture2D, m.target_colour);
    api.TexParameteri(kTexture2D, kTextureWrapS, kClampToEdge);
    api.TexParameteri(kTexture2D, kTextureWrapT, kClampToEdge);
    api.TexParameteri(kTexture2D, kTextureMinFilter, kNearest);
    api.TexParameteri(kTexture2D, kTextureMagFilter, kNearest);
    api.TexParameteri(kTexture2D, kTextureMaxLevel, 0);
    api.GenRenderbuffers(1, &m.target_depth);
    api.GenFramebuffers(1, &m.target_fbo);
    const glm::ivec2 size = glm::max(window.drawable_size(), glm::ivec2(1));
    // Blue first, as a desktop window's pixels are (an unsized format lets the driver keep
    // that order; a sized one is stored red first). GL ES takes only RGBA.
    if (window.flavour() == GlFlavour::desktop_33) {
      m.target_internal = static_cast<GLint>(kRgba);
      m.target_format = kBgra;
      m.target_type = kUnsignedInt8888Rev;
    }
    api.TexImage2D(kTexture2D, 0, m.target_internal, size.x, size.y, 0, m.target_format,
                   m.target_type, nullptr);
    api.BindRenderbuffer(kRenderbuffer, m.target_depth);
    api.RenderbufferStorage(kRenderbuffer, kDepthComponent32f, size.x, size.y);
    m.target_size = size;
    api.BindFramebuffer(kFramebuffer, m.target_fbo);
    api.FramebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2D, m.target_colour, 0);
    api.FramebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, m.target_depth);
    const GLenum status = api.CheckFramebufferStatus(kFramebuffer);
    api.BindFramebuffer(kFramebuffer, 0);
    if (status != kFramebufferComplete) {
      if (why) *why = "the 3D target is not complete (" + std::to_string(status) + ")";
      return nullptr;
    }
  }

  m.box = r->add_mesh("box", make_box());
  m.quad = r->add_mesh("quad", make_quad());
  m.disc = r->add_mesh("soft_disc", make_soft_disc());
  r->viewport_ = window.drawable_size();
  GLenum e = api.GetError();
  if (e != kNoError) log_problem("Renderer: GL error " + std::to_string(e) + " during set-up");
  return r;
}

Renderer::~Renderer() {
  if (!impl_) return;
  Impl& m = *impl_;
  for (Impl::GpuMesh& g : m.meshes) {
    if (g.vao) api.DeleteVertexArrays(1, &g.vao);
    if (g.vbo) api.DeleteBuffers(1, &g.vbo);
    if (g.ibo) api.DeleteBuffers(1, &g.ibo);
  }
  if (m.instance_vbo) api.DeleteBuffers(1, &m.instance_vbo);
  if (m.ui_vbo) api.DeleteBuffers(1, &m.ui_vbo);
  if (m.ui_ibo) api.DeleteBuffers(1, &m.ui_ibo);
  if (m.ui_vao) api.DeleteVertexArrays(1, &m.ui_vao);
  if (m.ui_tex) api.DeleteTextures(1, &m.ui_tex);
  if (m.mesh_prog) api.DeleteProgram(m.mesh_prog);
  if (m.ui_prog) api.DeleteProgram(m.ui_prog);
  if (m.target_fbo) api.DeleteFramebuffers(1, &m.target_fbo);
  if (m.target_depth) api.DeleteRenderbuffers(1, &m.target_depth);
  if (m.target_colour) api.DeleteTextures(1, &m.target_colour);
  if (m.still_fbo) api.DeleteFramebuffers(1, &m.still_fbo);
  if (m.still_depth) api.DeleteRenderbuffers(1, &m.still_depth);
  if (m.still_colour) api.DeleteTextures(1, &m.still_colour);
  if (m.plain_prog) api.DeleteProgram(m.plain_prog);
}

unsigned Renderer::upload_ui_atlas(InterfaceArt& art) {
  // Sprites on top, glyphs below, in one RGBA texture: the interface is then one draw
  // with one texture.
  const glm::vec2 size(art.size);
  ui_.set_uv_placement({glm::vec2(sprites_.size()) / size, 0, 0},
                       {glm::vec2(fonts_.atlas_size()) / size, glm::vec2(art.glyphs_at) / size});
  if (window_->flavour() == GlFlavour::desktop_33) {
    // Blue first, as the window is: software GL samples that order about three times faster.
    // Only the icons need turning; the glyphs are grey.
    const auto w = static_cast<size_t>(art.size.x);
    const size_t icon_w = std::min<size_t>(sprites_.size().x, w);
    const int icon_rows = std::min(art.glyphs_at.y, art.size.y);
    if (art.pixels.size() >= w * std::max(art.size.y, 0) * 4)
      for (int y = 0; y < icon_rows; ++y) {
        uint8_t* row = &art.pixels[static_cast<size_t>(y) * w * 4];
        for (size_t x = 0; x < icon_w; ++x) std::swap(row[x * 4], row[x * 4 + 2]);
      }
    return make_texture(art.size.x, art.size.y, kRgba, kBgra, kUnsignedInt8888Rev,
                        art.pixels.data(), false);
  }
  return make_texture(art.size.x, art.size.y, kRgba8, kRgba, kUnsignedByte, art.pixels.data(),
                      false);
}

// --- meshes ----------------------------------------------------------------------

MeshId Renderer::find_mesh(std::string_view key) const {
  auto it = impl_->keys.find(key);
  return it == impl_->keys.end() ? MeshId{} : MeshId{it->second};
}

MeshId Renderer::add_mesh(std::string_view key, const MeshData& data) {
  if (MeshId id = find_mesh(key)) return id;
  return replace_mesh(key, data);
}

MeshId Renderer::replace_mesh(std::string_view key, const MeshData& data) {
  Impl& m = *impl_;
  uint32_t index;
  if (MeshId id = find_mesh(key)) {
    index = id.index;
  } else {
    if (m.meshes.size() > kMaxMeshes) {
      log_problem("Renderer: too many meshes; '" + std::string(key) + "' is not drawn");
      return MeshId{};
    }
    index = static_cast<uint32_t>(m.meshes.size());
    m.meshes.emplace_back();
    m.keys.emplace(std::string(key), index);
    Impl::GpuMesh& g = m.meshes.back();
    api.GenVertexArrays(1, &g.vao);
    api.GenBuffers(1, &g.vbo);
    api.GenBuffers(1, &g.ibo);
    api.BindVertexArray(g.vao);
    api.BindBuffer(kArrayBuffer, g.vbo);
    api.EnableVertexAttribArray(0);
    api.VertexAttribPointer(0, 3, kFloat, kFalse, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    api.EnableVertexAttribArray(1);
    api.VertexAttribPointer(1, 3, kFloat, kFalse, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    api.EnableVertexAttribArray(2);
    api.VertexAttribPointer(2, 4, kUnsignedByte, kTrue, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, colour)));
    api.BindBuffer(kElementArrayBuffer, g.ibo);
    for (int k = 0; k < kInstanceAttribs; ++k) {
      api.EnableVertexAttribArray(kInstanceFirstAttrib + k);
      api.VertexAttribDivisor(kInstanceFirstAttrib + k, 1);
    }
  }
  Impl::GpuMesh& g = m.meshes[index];
  // A sphere round the box of the vertices: cheap to test against the view.
  glm::vec3 lo(0), hi(0);
  g.translucent = false;
  for (size_t i = 0; i < data.vertices.size(); ++i) {
    const MeshVertex& v = data.vertices[i];
    lo = i ? glm::min(lo, v.position) : v.position;
    hi = i ? glm::max(hi, v.position) : v.position;
    if (v.colour[3] < 255) g.translucent = true;
  }
  g.centre = (lo + hi) * 0.5f;
  g.radius = glm::length(hi - lo) * 0.5f;
  api.BindVertexArray(g.vao);
  api.BindBuffer(kArrayBuffer, g.vbo);
  api.BufferData(kArrayBuffer, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), kStaticDraw);
  api.BindBuffer(kElementArrayBuffer, g.ibo);
  api.BufferData(kElementArrayBuffer, static_cast<GLsizeiptr>(data.indices.size() * 4),
                 data.indices.data(), kStaticDraw);
  g.index_count = static_cast<GLsizei>(data.indices.size());
  ++g.version;
  api.BindVertexArray(0);
  return MeshId{index};
}

MeshId Renderer::box() {
  return impl_->box;
}
MeshId Renderer::quad() {
  return impl_->quad;
}
MeshId Renderer::wedge() {
  return add_mesh("wedge", make_wedge());
}
MeshId Renderer::plane() {
  return add_mesh("plane", make_plane());
}

MeshId Renderer::cylinder(int segments) {
  segments = std::clamp(segments, 3, 256);
  char key[32];
  std::snprintf(key, sizeof key, "cylinder:%d", segments);
  if (MeshId id = find_mesh(key)) return id;
  return add_mesh(key, make_cylinder(segments));
}

MeshId Renderer::road(std::string_view key, const std::vector<glm::vec3>& path, float width,
                      const std::vector<float>& bank_deg) {
  if (MeshId id = find_mesh(key)) return id;
  return add_mesh(key, make_road(path, width, bank_deg));
}

MeshId Renderer::model(std::string_view key, const std::vector<ModelPart>& parts) {
  if (MeshId id = find_mesh(key)) return id;
  return add_mesh(key, make_compound(parts));
}

std::pair<MeshId, MeshId> Renderer::model_meshes(std::string_view key,
                                                 const std::vector<ModelPart>& parts,
                                                 float gradient) {
  std::string shadow_key = std::string(key) + ":shadow";
  MeshId solid = find_mesh(key);
  if (solid) return {solid, find_mesh(shadow_key)};
  ModelMeshes made = make_model(parts, gradient);
  // A model with no solid parts keeps an empty mesh, so that it is baked only once.
  solid = add_mesh(key, made.solid);
  MeshId shadow = made.shadow.indices.empty() ? MeshId{} : add_mesh(shadow_key, made.shadow);
  return {solid, shadow};
}

// --- frame -----------------------------------------------------------------------

void Renderer::begin_frame(glm::vec4 clear) {
  Impl& m = *impl_;
  viewport_ = window_->drawable_size();
  building_ = FrameStats{};
  m.instances.clear();
  m.queued.clear();
  ui_.begin();
  api.Viewport(0, 0, viewport_.x, viewport_.y);
  m.clear_colour = clear;
  m.scene_open = false;
  m.meshes_drawn = false;
  if (m.offscreen) return;  // cleared when the 3D begins, or at the end when it does not
  api.DepthMask(kTrue);     // a blended pass may have left depth writes off; clears obey it
  api.ClearColor(clear.r, clear.g, clear.b, clear.a);
  api.Clear(kColorBufferBit | kDepthBufferBit);
}

void Renderer::set_camera(const Camera& camera) {
  float aspect =
      viewport_.y > 0 ? static_cast<float>(viewport_.x) / static_cast<float>(viewport_.y) : 1.0f;
  set_camera(view_matrix(camera), projection_matrix(camera, aspect));
}

void Renderer::set_camera(const glm::mat4& view, const glm::mat4& projection) {
  flush_meshes();  // queued draws belong to the previous camera
  Impl& m = *impl_;
  m.view = view;
  m.proj = projection;
  m.view_proj = projection * view;
  // Frustum planes from the rows of the matrix (Gribb and Hartmann).
  const glm::mat4 t = glm::transpose(m.view_proj);
  m.planes[0] = t[3] + t[0];
  m.planes[1] = t[3] - t[0];
  m.planes[2] = t[3] + t[1];
  m.planes[3] = t[3] - t[1];
  m.planes[4] = t[3] + t[2];
  m.planes[5] = t[3] - t[2];
  for (glm::vec4& p : m.planes) {
    float len = glm::length(glm::vec3(p));
    if (len > 0) p /= len;
  }
  m.orthographic = projection[3][3] == 1.0f;
  m.far_clip = m.orthographic ? 1000.0f : projection[3][2] / (projection[2][2] + 1.0f);
  m.sky_wanted = false;
  glm::mat4 world = glm::inverse(view);
  m.cam_right = glm::normalize(glm::vec3(world[0]));
  m.cam_up = glm::normalize(glm::vec3(world[1]));
  m.cam_back = glm::normalize(glm::vec3(world[2]));
  m.cam_pos = glm::vec3(world[3]);
}

void Renderer::set_light(const LightSettings& light) {
  flush_meshes();
  impl_->light = light;
}

const LightSettings& Renderer::light() const {
  return impl_->light;
}

void Renderer::draw_sky() {
  Impl& m = *impl_;
  if (m.orthographic) return;  // an overhead view never sees it: the clear colour does
  m.sky_wanted = true;
}

void Renderer::clear_depth() {
  flush_meshes();
  Impl& m = *impl_;
  m.meshes_drawn = true;  // what follows goes over the still layer's frame
  m.target_exact = false;
  if (!m.open_scene(viewport_)) return;
  api.DepthMask(kTrue);
  api.Clear(kDepthBufferBit);
}

void Renderer::set_still_layer(bool on) {
  Impl& m = *impl_;
  m.layer_on = on;
  m.still_valid = m.has_last = m.target_exact = false;
}

namespace {

void fill_instance(Instance& in, const glm::mat4& model, glm::vec4 colour, float lit, float fog) {
  std::copy_n(glm::value_ptr(model), 16, in.m);
  glm::mat3 n = glm::inverseTranspose(glm::mat3(model));
  for (int c = 0; c < 3; ++c) {
    in.n[c * 4 + 0] = n[c][0];
    in.n[c * 4 + 1] = n[c][1];
    in.n[c * 4 + 2] = n[c][2];
    in.n[c * 4 + 3] = 0;
  }
  in.n[3] = lit;
  in.n[7] = fog;
  for (int k = 0; k < 4; ++k) in.c[k] = colour[k];
}

}  // namespace

void Renderer::draw_mesh(MeshId mesh, const glm::mat4& model, glm::vec4 colour) {
  draw_mesh(mesh, model, colour, true, true);
}

void Renderer::draw_mesh(MeshId mesh, const glm::mat4& model, glm::vec4 colour, bool lit,
                         bool fogged) {
  queue_mesh(mesh, model, colour, lit, fogged, false);
}

void Renderer::draw_ground(MeshId mesh, const glm::mat4& model, glm::vec4 colour) {
  queue_mesh(mesh, model, colour, true, true, true);
}

void Renderer::queue_mesh(MeshId mesh, const glm::mat4& model, glm::vec4 colour, bool lit,
                          bool fogged, bool ground) {
  Impl& m = *impl_;
  if (mesh.index == 0 || mesh.index >= m.meshes.size() || colour.a <= 0) return;
  const Impl::GpuMesh& g = m.meshes[mesh.index];
  if (g.index_count == 0) return;
  // The bounding sphere, placed: outside any plane of the view, nothing of it shows.
  glm::vec3 centre(model * glm::vec4(g.centre, 1.0f));
  float scale = std::sqrt(std::max({glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                                    glm::dot(glm::vec3(model[1]), glm::vec3(model[1])),
                                    glm::dot(glm::vec3(model[2]), glm::vec3(model[2]))}));
  float radius = g.radius * scale;
  for (const glm::vec4& p : m.planes)
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
      ++building_.culled;
      return;
    }
  if (m.queued.size() >= kMaxQueued) flush_meshes();
  // By its centre: a big mesh behind everything (the ground) then draws after what it holds.
  float depth = glm::dot(centre - m.cam_pos, -m.cam_back);
  fill_instance(m.instances.emplace_back(), model, colour, lit ? 1.0f : 0.0f, fogged ? 1.0f : 0.0f);
  m.queued.push_back({mesh.index, depth, colour.a < 1.0f || g.translucent, ground});
}

void Renderer::draw_particles(const ParticleEmitter& emitter) {
  Impl& m = *impl_;
  bool cube = emitter.settings().look == ParticleLook::cube;
  for (const Particle& p : emitter.particles()) {
    float s = emitter.size_of(p);
    glm::vec4 c = emitter.colour_of(p);
    if (!(s > 0) || c.a <= 0) continue;
    if (m.queued.size() >= kMaxQueued) flush_meshes();
    glm::mat4 model(1.0f);
    if (cube) {
      model[0] = glm::vec4(s, 0, 0, 0);
      model[1] = glm::vec4(0, s, 0, 0);
      model[2] = glm::vec4(0, 0, s, 0);
    } else {
      // The camera's own right points the other way in a mirrored view: a billboard built on
      // it would be mirrored too and culled as a back face. Right from up and back is the
      // right of a plain, right-handed quad.
      model[0] = glm::vec4(glm::cross(m.cam_up, m.cam_back) * s, 0);
      model[1] = glm::vec4(m.cam_up * s, 0);
      model[2] = glm::vec4(m.cam_back * s, 0);
    }
    model[3] = glm::vec4(p.position, 1);
    float depth = glm::dot(p.position - m.cam_pos, -m.cam_back);
    fill_instance(m.instances.emplace_back(), model, c, cube ? 1.0f : 0.0f, 1.0f);
    // A billboard is a soft round spot: always blended, for its clear rim.
    m.queued.push_back({cube ? m.box.index : m.disc.index, depth, !cube || c.a < 1.0f, false});
  }
}

void Renderer::flush_meshes() {
  Impl& m = *impl_;
  bool sky = false;
  if (m.sky_wanted) {
    // Built again for every view: a few vertices, whose rows follow the camera's pitch.
    const ViewKey key = m.view_key(viewport_, true);
    if (!m.sky_built || key != m.sky_view) {
      MeshData band = make_sky_band(m.view_proj, m.cam_pos, m.cam_back, m.far_clip, m.light.sky_top,
                                    m.light.sky_horizon);
      m.sky_band = !band.indices.empty();
      if (m.sky_band) m.sky = replace_mesh("sky", band);
      m.sky_built = true;
      m.sky_view = key;
    }
    sky = m.sky_band;
  }
  m.sky_wanted = false;
  if (m.instances.empty() && !sky) return;
  if (viewport_.x <= 0 || viewport_.y <= 0 || !m.open_scene(viewport_, false)) {
    m.instances.clear();
    m.queued.clear();
    return;
  }
  Impl::Layer mode = Impl::Layer::off;
  if (m.offscreen && m.layer_on && !m.meshes_drawn) {
    mode = m.plan(viewport_, sky);
  } else {
    m.target_exact = false;
    if (!m.meshes_drawn) m.still_valid = m.has_last = false;  // the layer is off
  }
  if (m.offscreen && !m.meshes_drawn && mode != Impl::Layer::reuse && mode != Impl::Layer::same)
    m.clear_scene();
  m.meshes_drawn = true;
  if (mode != Impl::Layer::off) m.target_exact = true;
  if (mode == Impl::Layer::same) {
    building_.reused += static_cast<int>(m.queued.size());
    m.instances.clear();
    m.queued.clear();
    return;
  }
  const bool reuse = mode == Impl::Layer::reuse;
  building_.still_redrawn = building_.still_redrawn || mode == Impl::Layer::redraw;
  m.staged.clear();
  m.staged_mesh.clear();
  // Opaque meshes in groups of one mesh (one draw each), the groups nearest first, and
  // nearest first within a group: hidden pixels then fail the depth test early. The ground
  // comes after all of them (its centre says little of what it lies under). What the still
  // layer holds and what goes over it are each sorted so.
  auto clean = [](float d) { return std::isfinite(d) ? std::max(d, 0.0f) : 0.0f; };
  auto bits24 = [](float d) {
    uint32_t b;
    std::memcpy(&b, &d, 4);
    return static_cast<uint64_t>(b >> 8);  // positive floats sort as their bit patterns
  };
  auto stage_opaque = [&](bool still) {
    m.opaque_keys.clear();
    m.nearest.assign(m.meshes.size(), std::numeric_limits<float>::max());
    for (const Impl::Queued& q : m.queued)
      if (!q.blended && q.still == still)
        m.nearest[q.mesh] = std::min(m.nearest[q.mesh], clean(q.depth));
    for (size_t i = 0; i < m.queued.size(); ++i) {
      const Impl::Queued& q = m.queued[i];
      if (q.blended || q.still != still) continue;
      // A positive float's top bit is clear: the key's top bit is free for the ground.
      uint64_t key = (static_cast<uint64_t>(q.ground) << 63) | (bits24(m.nearest[q.mesh]) << 40) |
                     (static_cast<uint64_t>(q.mesh & 0xffffu) << 24) | bits24(clean(q.depth));
      m.opaque_keys.emplace_back(key, static_cast<uint32_t>(i));
    }
    std::sort(m.opaque_keys.begin(), m.opaque_keys.end());
    for (const auto& k : m.opaque_keys) {
      m.staged.push_back(m.instances[k.second]);
      m.staged_mesh.push_back(m.queued[k.second].mesh);
    }
  };
  if (reuse) {
    for (const Impl::Queued& q : m.queued) building_.reused += !q.blended && q.still;
  } else {
    stage_opaque(true);
  }
  if (sky && !reuse) {
    // At the far end of the view: it shows only where nothing was drawn.
    fill_instance(m.staged.emplace_back(), glm::mat4(1.0f), glm::vec4(1.0f), 0.0f, 0.0f);
    m.staged_mesh.push_back(m.sky.index);
  }
  const size_t sky_end = m.staged.size();
  stage_opaque(false);
  const size_t solid_count = m.staged.size();
  m.blend_keys.clear();
  for (size_t i = 0; i < m.queued.size(); ++i)
    if (m.queued[i].blended)
      m.blend_keys.emplace_back(-m.queued[i].depth, static_cast<uint32_t>(i));  // far first
  std::sort(m.blend_keys.begin(), m.blend_keys.end());
  for (const auto& k : m.blend_keys) {
    m.staged.push_back(m.instances[k.second]);
    m.staged_mesh.push_back(m.queued[k.second].mesh);
  }
  m.upload_instances(m.staged);

  if (reuse) m.copy_layer(false);
  api.UseProgram(m.mesh_prog);
  // The target is drawn upside down: the picture's top in its first row, as on the window.
  const glm::mat4 flip = glm::scale(glm::mat4(1.0f), {1.0f, m.offscreen ? -1.0f : 1.0f, 1.0f});
  api.UniformMatrix4fv(m.u_view_proj, 1, kFalse, glm::value_ptr(flip * m.view_proj));
  const LightSettings& l = m.light;
  glm::vec3 to_light = -l.direction;
  to_light = glm::dot(to_light, to_light) > 0 ? glm::normalize(to_light) : glm::vec3(0, 1, 0);
  api.Uniform3fv(m.u_to_light, 1, glm::value_ptr(to_light));
  api.Uniform3fv(m.u_light_colour, 1, glm::value_ptr(l.colour));
  api.Uniform3fv(m.u_sky_ambient, 1, glm::value_ptr(l.sky_ambient));
  api.Uniform3fv(m.u_ground_ambient, 1, glm::value_ptr(l.ground_ambient));
  api.Uniform3fv(m.u_fog_colour, 1, glm::value_ptr(l.fog_colour));
  glm::vec3 fog_centre = l.fog_from_camera ? m.cam_pos : l.fog_centre;
  glm::vec3 fog_axes = l.fog_from_camera ? glm::vec3(1) : l.fog_axes;
  api.Uniform3fv(m.u_fog_centre, 1, glm::value_ptr(fog_centre));
  api.Uniform3fv(m.u_fog_axes, 1, glm::value_ptr(fog_axes));
  const bool fog = l.fog_end > l.fog_start;
  api.Uniform2f(m.u_fog, l.fog_start, fog ? 1.0f / (l.fog_end - l.fog_start) : 0.0f);
  api.Enable(kDepthTest);
  api.DepthFunc(kLequal);
  api.Enable(kCullFace);
  api.CullFace(kBack);
  // A mirrored view turns every triangle's winding around, and so does the flip.
  api.FrontFace((glm::determinant(m.view) < 0) != m.offscreen ? kCw : kCcw);
  api.Disable(kBlend);
  api.DepthMask(kTrue);
  auto runs = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end;) {
      size_t j = i + 1;
      while (j < end && m.staged_mesh[j] == m.staged_mesh[i]) ++j;
      m.draw_run(m.staged_mesh[i], i, j - i);
      ++building_.draw_calls;
      building_.triangles += m.meshes[m.staged_mesh[i]].index_count / 3 * static_cast<int>(j - i);
      i = j;
    }
  };
  // The sky writes its depth: what is drawn after it, beyond it, stays hidden as it would
  // be under a sky drawn after everything.
  runs(0, sky_end);
  if (mode == Impl::Layer::redraw) m.copy_layer(true);
  runs(sky_end, solid_count);
  if (solid_count < m.staged.size()) {
    api.Enable(kBlend);
    api.BlendFunc(kOne, kOneMinusSrcAlpha);
    api.DepthMask(kFalse);
    runs(solid_count, m.staged.size());
    api.DepthMask(kTrue);
  }
  building_.mesh_instances += static_cast<int>(m.staged.size());
  api.BindVertexArray(0);
  m.instances.clear();
  m.queued.clear();
}

void Renderer::draw_ui_rect(const UiRect& rect) {
  ui_.rect(rect);
}

void Renderer::draw_text(TextId text, glm::vec2 pos, glm::vec4 colour, int order, float alpha,
                         glm::vec4 clip, float angle, glm::vec2 pivot) {
  ui_.text(text, pos, colour, order, alpha, clip, angle, pivot);
}

void Renderer::end_frame() {
  Impl& m = *impl_;
  flush_meshes();
  m.close_scene();
  ui_.finish();
  const auto& verts = ui_.vertices();
  if (!verts.empty() && viewport_.x > 0 && viewport_.y > 0) {
    m.ensure_ui_indices(ui_.quad_count());
    api.BindVertexArray(m.ui_vao);
    api.BindBuffer(kArrayBuffer, m.ui_vbo);
    api.BufferData(kArrayBuffer, static_cast<GLsizeiptr>(verts.size() * sizeof(UiVertex)),
                   verts.data(), kStreamDraw);
    // UI vertices are in window coordinates; the drawable has more pixels on a high-density
    // screen (a phone's browser, a HiDPI desktop), so the UI maps the window, not the pixels.
    glm::vec2 ui_space = glm::vec2(window_->size());
    if (ui_space.x <= 0 || ui_space.y <= 0) ui_space = glm::vec2(viewport_);
    api.UseProgram(m.plain_prog);
    api.Uniform2f(m.u_plain_screen, ui_space.x, ui_space.y);
    api.UseProgram(m.ui_prog);
    api.Uniform2f(m.u_screen, ui_space.x, ui_space.y);
    api.Disable(kDepthTest);
    api.Disable(kCullFace);
    api.Enable(kBlend);
    api.BlendFunc(kOne, kOneMinusSrcAlpha);
    api.ActiveTexture(kTexture0);
    api.BindTexture(kTexture2D, m.ui_tex);
    api.Uniform1i(m.u_atlas, 0);
    for (const UiBatch::Run& run : ui_.runs()) {
      api.UseProgram(run.plain ? m.plain_prog : m.ui_prog);
      api.DrawElements(kTriangles, static_cast<GLsizei>(run.quad_count * 6), kUnsignedInt,
                       reinterpret_cast<const void*>(size_t{run.first_quad} * 6 * 4));
      ++building_.draw_calls;
    }
    api.BindVertexArray(0);
  }
  building_.ui_quads = static_cast<int>(ui_.quad_count());
  stats_ = building_;
#ifdef __EMSCRIPTEN__
  // WebGL answers glGetError only after the GPU process has drawn everything before it: a
  // check every frame would make the game wait for the drawing. Once in a while is enough.
  if (++m.frames_since_error_check < 300) return;
  m.frames_since_error_check = 0;
#endif
  GLenum e = api.GetError();
  if (e != kNoError && !m.gl_error_logged) {
    m.gl_error_logged = true;  // once: a broken driver would otherwise flood the log
    log_problem("Renderer: GL error " + std::to_string(e));
  }
}

// --- texts -----------------------------------------------------------------------

TextId Renderer::create_text() {
  return texts_.create();
}
void Renderer::destroy_text(TextId id) {
  texts_.destroy(id);
}
bool Renderer::set_text(TextId id, std::string_view text, const TextStyle& style, glm::vec2 box) {
  return texts_.set(id, text, style, box);
}

// --- read-back -------------------------------------------------------------------

bool Renderer::read_pixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) const {
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > viewport_.x || y + h > viewport_.y)
    return false;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  api.BindFramebuffer(kReadFramebuffer, 0);
  api.ReadBuffer(kBack);
  api.PixelStorei(kPackAlignment, 1);
  // GL counts rows from the bottom.
  api.ReadPixels(x, viewport_.y - (y + h), w, h, kRgba, kUnsignedByte, rgba.data());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int r = 0; r < h / 2; ++r)
    std::swap_ranges(rgba.begin() + r * row, rgba.begin() + (r + 1) * row,
                     rgba.begin() + (h - 1 - r) * row);
  return api.GetError() == kNoError;
}

bool Renderer::screenshot(const std::string& path, std::string* error) const {
  auto failed = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::vector<uint8_t> px;
  if (!read_pixels(0, 0, viewport_.x, viewport_.y, px)) return failed("cannot read the picture");
  // The back buffer's alpha is not the picture's: write it opaque.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  // Encoded in memory, then written with every step checked: stb's own file writer says
  // nothing of a full disk.
  std::vector<unsigned char> png;
  auto append = [](void* to, void* data, int size) {
    auto* v = static_cast<std::vector<unsigned char>*>(to);
    v->insert(v->end(), static_cast<unsigned char*>(data),
              static_cast<unsigned char*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &png, viewport_.x, viewport_.y, 4, px.data(),
                              viewport_.x * 4))
    return failed("cannot encode the picture");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return failed(std::strerror(errno));
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  int why = ok ? 0 : errno;
  if (std::fflush(f) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    std::remove(path.c_str());  // no half a picture
    return failed(std::strerror(why ? why : EIO));
  }
  return true;
}

}  // namespace eng
