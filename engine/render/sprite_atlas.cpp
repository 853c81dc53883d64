#include "engine/render/sprite_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <iterator>

#include "engine/render/font.h"
#include "engine/render/vector_canvas.h"

namespace eng {

namespace {

using V = glm::vec2;

constexpr int kCell = 128;  // atlas cell, pixels
constexpr int kMargin = 4;  // transparent border so filtering and mipmaps do not bleed
constexpr int kInner = kCell - 2 * kMargin;
constexpr int kColumns = 16;  // as wide as the glyph atlas below it in the texture

const glm::vec4 kWhite{1, 1, 1, 1};

// Glyph outlines of the bold face, for icons that carry a letter.
struct GlyphSource {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  bool ok = false;
  GlyphSource() {
    std::ifstream f(FontLibrary::default_path(FontFace::bold), std::ios::binary);
    ttf.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    ok = !ttf.empty() &&
         stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0));
  }
  // Contours of `cp` fitted to `height` design units, centred on `centre`.
  std::vector<Contour> contours(int cp, V centre, float height) const {
    std::vector<Contour> out;
    if (!ok) return out;
    stbtt_vertex* v = nullptr;
    int n = stbtt_GetCodepointShape(&info, cp, &v);
    int x0, y0, x1, y1;
    if (n <= 0 || !stbtt_GetCodepointBox(&info, cp, &x0, &y0, &x1, &y1)) return out;
    float s = height / static_cast<float>(y1 - y0);
    V mid((x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
    auto map = [&](float x, float y) { return centre + V((x - mid.x) * s, -(y - mid.y) * s); };
    V pen(0, 0);
    for (int i = 0; i < n; ++i) {
      const stbtt_vertex& e = v[i];
      if (e.type == STBTT_vmove) {
        out.emplace_back();
        out.back().push_back(map(e.x, e.y));
      } else if (!out.empty() && e.type == STBTT_vline) {
        out.back().push_back(map(e.x, e.y));
      } else if (!out.empty() && (e.type == STBTT_vcurve || e.type == STBTT_vcubic)) {
        for (int k = 1; k <= 8; ++k) {
          float t = k / 8.0f, u = 1 - t;
          float x = u * u * pen.x + 2 * u * t * e.cx + t * t * e.x;
          float y = u * u * pen.y + 2 * u * t * e.cy + t * t * e.y;
          out.back().push_back(map(x, y));
        }
      }
      pen = V(e.x, e.y);
    }
    stbtt_FreeShape(&info, v);
    return out;
  }
};

struct Icon {
  std::string name;
  IconPainter paint;
};

std::vector<Icon>& registry() {
  static std::vector<Icon> icons;
  return icons;
}

// Plain shapes for panels and bars: white, so that the caller's colour tints them.
constexpr float kPanelRadius = 30;  // atlas pixels; also the nine-slice border
// The panel's soft shadow: the same corner, blurred over this many pixels outwards.
constexpr float kShadowBlur = 26;
constexpr int kShadowSteps = 13;

// Pixels of one sprite in the atlas.
struct SpritePixels {
  const std::vector<uint8_t>& px;
  int stride;
  glm::ivec2 origin;
  Rgba8 at(int x, int y) const {
    const uint8_t* p = &px[(static_cast<size_t>(origin.y + y) * stride + origin.x + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

bool near(const Rgba8& a, const Rgba8& b) {
  for (int k = 0; k < 4; ++k)
    if (std::abs(a[k] - b[k]) > 2) return false;
  return true;
}

// Whether every pixel of [x0, x1) x [y0, y1) is one colour, and which.
bool flat_region(const SpritePixels& s, int x0, int y0, int x1, int y1, Rgba8& out) {
  if (x1 <= x0 || y1 <= y0) return false;
  out = s.at((x0 + x1) / 2, (y0 + y1) / 2);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!near(s.at(x, y), out)) return false;
  return true;
}

// Finds what of a painted sprite can be drawn as plain colour (see SpriteRect).
void find_plain_parts(SpriteRect& r, const SpritePixels& s) {
  r.flat_cells = r.ramp_cells = 0;
  const int w = r.size.x, h = r.size.y;
  const int b = static_cast<int>(std::lround(r.border));
  Rgba8 whole;
  if (flat_region(s, 0, 0, w, h, whole)) {
    r.flat_cells = kWholeFlat | 0x1ff;
    r.flat.fill(whole);
    return;
  }
  if (b <= 0 || 2 * b >= w || 2 * b >= h) return;
  const int xs[4] = {0, b, w - b, w}, ys[4] = {0, b, h - b, h};
  for (int cy = 0; cy < 3; ++cy)
    for (int cx = 0; cx < 3; ++cx) {
      int cell = cy * 3 + cx;
      if (flat_region(s, xs[cx], ys[cy], xs[cx + 1], ys[cy + 1], r.flat[cell]))
        r.flat_cells |= static_cast<uint16_t>(1u << cell);
    }
  // Edge cells: each line along the edge one colour; the samples follow the texture's
  // linear filter across it.
  for (int cell : {1, 3, 5, 7}) {
    if (r.flat_cells & (1u << cell)) continue;
    const bool across_y = cell == 1 || cell == 7;  // the colour changes with y
    const int len0 = b, len1 = across_y ? w - b : h - b;
    auto pixel = [&](int along, int across) {
      return across_y ? s.at(along, across) : s.at(across, along);
    };
    const int lo = (cell == 1 || cell == 3) ? 0 : (across_y ? h - b : w - b);
    bool lines = true;
    for (int a = lo; a < lo + b && lines; ++a) {
      Rgba8 first = pixel(len0, a);
      for (int l = len0 + 1; l < len1 && lines; ++l) lines = near(pixel(l, a), first);
    }
    if (!lines) continue;
    const bool outer_low = cell == 1 || cell == 3;
    const int extent = across_y ? h : w;
    std::array<Rgba8, kRampSamples>& ramp = r.ramp[cell / 2];
    for (int k = 0; k < kRampSamples; ++k) {
      float d = static_cast<float>(b) * k / (kRampSamples - 1);  // from the outer edge
      float c = (outer_low ? d : extent - d) - 0.5f;             // texel centres
      c = std::clamp(c, static_cast<float>(lo), static_cast<float>(lo + b - 1));
      int c0 = static_cast<int>(std::floor(c)), c1 = std::min(c0 + 1, lo + b - 1);
      float f = c - static_cast<float>(c0);
      Rgba8 p0 = pixel(len0, c0), p1 = pixel(len0, c1);
      for (int q = 0; q < 4; ++q)
        ramp[k][q] = static_cast<uint8_t>(std::lround(p0[q] + (p1[q] - p0[q]) * f));
    }
    r.ramp_cells |= static_cast<uint16_t>(1u << cell);
  }
}

}  // namespace

void register_icon(std::string name, IconPainter paint) {
  for (Icon& i : registry())
    if (i.name == name) {
      i.paint = std::move(paint);
      return;
    }
  registry().push_back({std::move(name), std::move(paint)});
}

void unregister_icon(std::string_view name) {
  auto& r = registry();
  r.erase(std::remove_if(r.begin(), r.end(), [&](const Icon& i) { return i.name == name; }),
          r.end());
}

std::vector<std::string> registered_icons() {
  std::vector<std::string> out;
  for (const Icon& i : registry()) out.push_back(i.name);
  return out;
}

std::vector<Contour> glyph_contours(int codepoint, glm::vec2 centre, float height) {
  static const GlyphSource glyphs;
  return glyphs.contours(codepoint, centre, height);
}

void SpriteAtlas::build(bool paint) {
  const std::vector<Icon>& icons = registry();
  const int total = static_cast<int>(icons.size()) + 4;  // + panel, shadow, circle, white
  const int rows = (total + kColumns - 1) / kColumns;
  const int full_h = rows * kCell;
  // Full-size icons on top, a half-size copy below: small icons sample the copy, so
  // they stay smooth without mipmaps (which software GL samples slowly). A half row is half
  // as wide as a full one: two full rows share one, side by side, so the whole texture
  // stays within the 2048 rows that every GL ES 3.0 device takes.
  const int half_rows = (rows + 1) / 2;
  size_ = {kColumns * kCell, full_h + half_rows * (kCell / 2)};
  pixels_.assign(paint ? static_cast<size_t>(size_.x) * size_.y * 4 : 0, 0);
  names_.clear();
  ids_.clear();
  rects_.assign(1, SpriteRect{});

  int cell = 0;
  auto place = [&](const std::string& name, const VectorCanvas& canvas, float border) {
    int cx = (cell % kColumns) * kCell, cy = (cell / kColumns) * kCell;
    if (paint) canvas.blit_to(pixels_, size_.x, cx + kMargin, cy + kMargin);
    SpriteRect r;
    r.pos = {cx + kMargin, cy + kMargin};
    r.size = {kInner, kInner};
    r.uv0 = glm::vec2(r.pos) / glm::vec2(size_);
    r.uv1 = glm::vec2(r.pos + r.size) / glm::vec2(size_);
    r.border = border;
    names_.push_back(name);
    ids_[name] = static_cast<uint16_t>(names_.size());
    rects_.push_back(r);
    ++cell;
  };
  for (const Icon& icon : icons) {
    VectorCanvas canvas(paint ? kInner : 1, paint ? kInner : 1);
    canvas.set_view({0, 0}, kInner / 100.0f);
    if (paint && icon.paint) icon.paint(canvas);
    place(icon.name, canvas, 0);
  }
  {
    VectorCanvas canvas(kInner, kInner);
    canvas.round_rect({0, 0}, {kInner, kInner}, kPanelRadius, kWhite);
    place("panel", canvas, kPanelRadius);
  }
  {
    // Layers, each a little smaller, add up to a shadow that fades towards its edge.
    VectorCanvas canvas(kInner, kInner);
    const glm::vec4 layer{1, 1, 1, 1.0f / kShadowSteps * 1.6f};
    for (int k = 0; k < kShadowSteps; ++k) {
      float in = kShadowBlur * static_cast<float>(k) / kShadowSteps;
      canvas.round_rect({in, in}, {kInner - in, kInner - in}, kPanelRadius + kShadowBlur - in,
                        layer);
    }
    place("shadow", canvas, kPanelRadius + kShadowBlur);
  }
  {
    VectorCanvas canvas(kInner, kInner);
    canvas.circle({kInner * 0.5f, kInner * 0.5f}, kInner * 0.5f - 0.5f, kWhite);
    place("circle", canvas, 0);
  }
  {
    // The white cell is white to its edges (margin included) so that its centre
    // texel stays pure white at every mip level.
    int cx = (cell % kColumns) * kCell, cy = (cell / kColumns) * kCell;
    VectorCanvas canvas(kCell, kCell);
    canvas.rect({0, 0}, {kCell, kCell}, kWhite);
    canvas.blit_to(pixels_, size_.x, cx, cy);
    VectorCanvas inner(kInner, kInner);
    inner.rect({0, 0}, {kInner, kInner}, kWhite);
    place("white", inner, 0);
    white_uv_ = (glm::vec2(cx, cy) + kCell * 0.5f) / glm::vec2(size_);
  }
  rects_[0].uv0 = rects_[0].uv1 = white_uv_;
  // Half-size copy: each 2x2 block of premultiplied pixels averaged. Full row `row` goes
  // to half row row / 2, in its left half for an even row and its right half for an odd.
  const int hw = size_.x / 2, hc = kCell / 2;
  auto half_origin = [&](int row) { return glm::ivec2((row % 2) * hw, full_h + row / 2 * hc); };
  for (int row = 0; paint && row < rows; ++row) {
    const glm::ivec2 o = half_origin(row);
    for (int y = 0; y < hc; ++y)
      for (int x = 0; x < hw; ++x)
        for (int k = 0; k < 4; ++k) {
          auto at = [&](int sx, int sy) {
            return static_cast<int>(
                pixels_[(static_cast<size_t>(row * kCell + sy) * size_.x + sx) * 4 + k]);
          };
          int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                    at(2 * x + 1, 2 * y + 1);
          pixels_[(static_cast<size_t>(o.y + y) * size_.x + o.x + x) * 4 + k] =
              static_cast<uint8_t>((sum + 2) / 4);
        }
  }
  for (size_t i = 1; i < rects_.size(); ++i) {
    SpriteRect& r = rects_[i];
    const int row = r.pos.y / kCell;
    const glm::vec2 o(half_origin(row));
    glm::vec2 p0 = o + glm::vec2(r.pos.x, r.pos.y - row * kCell) * 0.5f,
              p1 = p0 + glm::vec2(r.size) * 0.5f;
    r.half_uv0 = p0 / glm::vec2(size_);
    r.half_uv1 = p1 / glm::vec2(size_);
  }
  rects_[0].half_uv0 = rects_[0].half_uv1 = white_uv_;
  rects_[0].flat_cells = kWholeFlat | 0x1ff;
  rects_[0].flat.fill({255, 255, 255, 255});
  for (size_t i = 1; paint && i < rects_.size(); ++i)
    find_plain_parts(rects_[i], SpritePixels{pixels_, size_.x, rects_[i].pos});
}

SpriteId SpriteAtlas::sprite_id(std::string_view name) const {
  auto it = ids_.find(name);
  return it == ids_.end() ? SpriteId{} : SpriteId{it->second};
}

const SpriteRect& SpriteAtlas::rect(SpriteId id) const {
  static const SpriteRect kNone{};
  if (rects_.empty()) return kNone;
  if (id.index == 0 || id.index >= rects_.size()) return rects_[0];
  return rects_[id.index];
}

std::string_view SpriteAtlas::name(SpriteId id) const {
  if (id.index == 0 || id.index > names_.size()) return {};
  return names_[id.index - 1];
}

void SpriteAtlas::copy_sprite(SpriteId id, std::vector<uint8_t>& rgba) const {
  rgba.clear();
  if (id.index == 0 || id.index >= rects_.size() || pixels_.empty()) return;
  const SpriteRect& r = rects_[id.index];
  rgba.resize(static_cast<size_t>(r.size.x) * r.size.y * 4);
  for (int y = 0; y < r.size.y; ++y)
    std::copy_n(&pixels_[((static_cast<size_t>(r.pos.y) + y) * size_.x + r.pos.x) * 4],
                r.size.x * 4, &rgba[static_cast<size_t>(y) * r.size.x * 4]);
}

}  // namespace eng
