#include "engine/render/ui_batch.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace eng {

// --- text cache ------------------------------------------------------------------

TextId TextCache::create() {
  if (entries_.empty()) entries_.emplace_back();
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  Entry& e = entries_[index];
  e.live = true;
  e.built = false;
  return TextId{index, e.generation};
}

const TextCache::Entry* TextCache::find(TextId id) const {
  if (id.index == 0 || id.index >= entries_.size()) return nullptr;
  const Entry& e = entries_[id.index];
  return e.live && e.generation == id.generation ? &e : nullptr;
}

bool TextCache::valid(TextId id) const {
  return find(id) != nullptr;
}

void TextCache::destroy(TextId id) {
  if (!find(id)) return;
  Entry& e = entries_[id.index];
  e.live = false;
  ++e.generation;  // old ids go stale
  e.text.clear();
  free_.push_back(id.index);
}

bool TextCache::set(TextId id, std::string_view text, const TextStyle& style, glm::vec2 box) {
  if (!find(id)) return false;
  Entry& e = entries_[id.index];
  if (e.built && e.text == text && e.style == style && e.box == box) return false;
  e.text.assign(text);
  e.style = style;
  e.box = box;
  fonts_->layout(e.text, style, box, e.layout);
  e.built = true;
  ++rebuilds_;
  return true;
}

const TextLayout* TextCache::layout(TextId id) const {
  const Entry* e = find(id);
  return e && e->built ? &e->layout : nullptr;
}

const std::string* TextCache::text(TextId id) const {
  const Entry* e = find(id);
  return e ? &e->text : nullptr;
}

size_t TextCache::live_count() const {
  size_t n = 0;
  for (const Entry& e : entries_) n += e.live ? 1 : 0;
  return n;
}

// --- batch -----------------------------------------------------------------------

namespace {

void premultiplied(glm::vec4 c, float alpha, uint8_t out[4]) {
  float a = std::clamp(c.a * (std::isfinite(alpha) ? alpha : 1.0f), 0.0f, 1.0f);
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * a * 255));
  out[3] = static_cast<uint8_t>(std::lround(a * 255));
}

// The region a fill fraction keeps, as a clip rect (x0, y0, x1, y1).
glm::vec4 fill_region(const UiRect& r) {
  glm::vec4 box(r.pos, r.pos + r.size);
  float f = std::isnan(r.fill) ? 1.0f : std::clamp(r.fill, 0.0f, 1.0f);
  switch (r.fill_mode) {
    case FillMode::none:
      break;
    case FillMode::from_left:
      box.z = box.x + r.size.x * f;
      break;
    case FillMode::from_right:
      box.x = box.z - r.size.x * f;
      break;
    case FillMode::from_top:
      box.w = box.y + r.size.y * f;
      break;
    case FillMode::from_bottom:
      box.y = box.w - r.size.y * f;
      break;
  }
  return box;
}

glm::vec4 as_bounds(glm::vec4 clip) {
  if (clip.z <= 0 || clip.w <= 0) return {-1e30f, -1e30f, 1e30f, 1e30f};
  return {clip.x, clip.y, clip.x + clip.z, clip.y + clip.w};
}

glm::vec4 intersect(glm::vec4 a, glm::vec4 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

// A texel (premultiplied) tinted by a premultiplied colour, as the shader multiplies them.
Rgba8 tinted(const Rgba8& texel, const uint8_t colour[4]) {
  Rgba8 out;
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>((texel[k] * colour[k] + 127) / 255);
  return out;
}

}  // namespace

UiBatch::UiBatch(const SpriteAtlas& sprites, const TextCache& texts)
    : sprites_(&sprites), texts_(&texts) {
  set_uv_placement(sprite_place_, glyph_place_);
}

void UiBatch::set_uv_placement(glm::vec4 sprite_scale_offset, glm::vec4 glyph_scale_offset) {
  sprite_place_ = sprite_scale_offset;
  glyph_place_ = glyph_scale_offset;
  white_uv_ = sprites_->white_uv() * glm::vec2(sprite_place_.x, sprite_place_.y) +
              glm::vec2(sprite_place_.z, sprite_place_.w);
}

void UiBatch::begin() {
  commands_.clear();
  vertices_.clear();
}

void UiBatch::rect(const UiRect& r) {
  Command& c = commands_.emplace_back();
  c.rect = r;
  c.is_text = false;
}

void UiBatch::text(TextId id, glm::vec2 pos, glm::vec4 colour, int order, float alpha,
                   glm::vec4 clip, float angle, glm::vec2 pivot) {
  Command& c = commands_.emplace_back();
  c.rect = UiRect{};
  c.rect.pos = pos;
  c.rect.colour = colour;
  c.rect.alpha = alpha;
  c.rect.order = order;
  c.rect.clip = clip;
  c.rect.angle = angle;
  c.pivot = pivot;
  c.text = id;
  c.is_text = true;
}

void UiBatch::turn(size_t first, float angle, glm::vec2 centre) {
  if (angle == 0.0f || !std::isfinite(angle)) return;
  // Window y grows down: an anticlockwise turn on screen.
  const float c = std::cos(angle), s = std::sin(angle);
  for (size_t i = first; i < vertices_.size(); ++i) {
    glm::vec2 d = vertices_[i].pos - centre;
    vertices_[i].pos = centre + glm::vec2(d.x * c + d.y * s, -d.x * s + d.y * c);
  }
}

void UiBatch::finish() {
  keys_.clear();
  for (size_t i = 0; i < commands_.size(); ++i) {
    // Order in the high bits (offset to unsigned), call sequence in the low bits: a
    // plain sort is then stable and needs no scratch memory.
    uint64_t order =
        static_cast<uint64_t>(static_cast<int64_t>(commands_[i].rect.order) + 0x80000000LL);
    keys_.push_back((order << 32) | i);
  }
  std::sort(keys_.begin(), keys_.end());
  vertices_.clear();
  group_ends_.clear();
  for (uint64_t k : keys_) {
    const Command& c = commands_[k & 0xffffffffu];
    const size_t first = vertices_.size();
    if (!group_ends_.empty() && group_ends_.back() * 4 == first) group_ends_.pop_back();
    group_ends_.push_back(static_cast<uint32_t>(first / 4));
    if (c.is_text) {
      emit_text(c);
      turn(first, c.rect.angle, c.pivot);
    } else {
      emit_rect(c.rect);
      turn(first, c.rect.angle, c.rect.pos + c.rect.size * 0.5f);
    }
  }
  if (!group_ends_.empty() && group_ends_.back() == quad_count()) group_ends_.pop_back();
  group_ends_.push_back(static_cast<uint32_t>(quad_count()));
  group_runs();
}

void UiBatch::group_runs() {
  // Levels alternate textured (even) and plain (odd); a quad takes the lowest level of
  // its kind above every earlier quad it may overlap. A grid of the screen keeps the
  // highest level that touched each cell (overlap is judged by cells: safe, if eager).
  // The quads of one rect or text do not overlap one another: they are placed together.
  constexpr float kCell = 16;
  constexpr int kMaxCells = 256;  // per side: 4096 pixels; beyond, the edge cells count
  constexpr float kPlainMinArea = 32 * 32;
  const size_t quads = quad_count();
  runs_.clear();
  if (quads == 0) return;
  levels_.resize(quads);
  boxes_.resize(quads);
  glm::ivec2 used(1, 1);
  auto cell_of = [&](float v) {
    if (!(v > 0)) return 0;  // negative or not a number
    return std::min(static_cast<int>(v / kCell), kMaxCells - 1);
  };
  for (size_t q = 0; q < quads; ++q) {
    const UiVertex* v = &vertices_[q * 4];
    glm::vec2 lo = v[0].pos, hi = v[0].pos;
    for (int k = 1; k < 4; ++k) {
      lo = glm::min(lo, v[k].pos);
      hi = glm::max(hi, v[k].pos);
    }
    // Cells the quad covers (its far edges exclusive).
    boxes_[q] = {cell_of(lo.x), cell_of(lo.y), cell_of(std::nextafter(hi.x, lo.x)),
                 cell_of(std::nextafter(hi.y, lo.y))};
    used = glm::max(used, glm::ivec2(boxes_[q].z, boxes_[q].w) + 1);
    // A small plain quad is drawn with the texture's white texel instead: a draw of its
    // own would cost more than the sample saves.
    if (v[0].kind == 2 && (hi.x - lo.x) * (hi.y - lo.y) < kPlainMinArea)
      for (int k = 0; k < 4; ++k) vertices_[q * 4 + k].uv = white_uv_;
  }
  cells_.assign(static_cast<size_t>(used.x) * used.y, 0);  // level + 1; 0: nothing yet
  uint16_t top = 0;
  size_t begin = 0;
  for (uint32_t end : group_ends_) {
    for (size_t q = begin; q < end; ++q) {
      const glm::ivec4 b = boxes_[q];
      int below = 0;  // the highest level + 1 under the quad
      for (int y = b.y; y <= b.w; ++y)
        for (int x = b.x; x <= b.z; ++x)
          below = std::max<int>(below, cells_[static_cast<size_t>(y) * used.x + x]);
      const bool plain = vertices_[q * 4].uv == kPlainUv;
      int level = below;                       // the lowest level above them all...
      if ((level % 2 == 1) != plain) ++level;  // ...of the quad's kind
      levels_[q] = static_cast<uint16_t>(std::min(level, 0xfffe));
      top = std::max(top, levels_[q]);
    }
    for (size_t q = begin; q < end; ++q) {
      const glm::ivec4 b = boxes_[q];
      const auto mark = static_cast<uint16_t>(levels_[q] + 1);
      for (int y = b.y; y <= b.w; ++y)
        for (int x = b.x; x <= b.z; ++x) {
          uint16_t& c = cells_[static_cast<size_t>(y) * used.x + x];
          c = std::max(c, mark);
        }
    }
    begin = end;
  }
  // Quads by level, each level in draw order.
  level_starts_.assign(static_cast<size_t>(top) + 2, 0);
  for (uint16_t l : levels_) ++level_starts_[l + 1];
  for (size_t l = 1; l < level_starts_.size(); ++l) level_starts_[l] += level_starts_[l - 1];
  for (size_t l = 0; l <= top; ++l) {
    const uint32_t n = level_starts_[l + 1] - level_starts_[l];
    if (n == 0) continue;
    // Levels of one kind with none of the other between them draw as one.
    if (!runs_.empty() && runs_.back().plain == (l % 2 == 1))
      runs_.back().quad_count += n;
    else
      runs_.push_back({level_starts_[l], n, l % 2 == 1});
  }
  sorted_.resize(vertices_.size());
  for (size_t q = 0; q < quads; ++q) {
    uint32_t to = level_starts_[levels_[q]]++;
    std::copy_n(&vertices_[q * 4], 4, &sorted_[static_cast<size_t>(to) * 4]);
  }
  std::copy(sorted_.begin(), sorted_.end(), vertices_.begin());  // buffers kept as they are
}

void UiBatch::quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1,
                   const uint8_t colour[4], uint8_t kind, glm::vec4 b) {
  glm::vec2 q0 = glm::max(p0, glm::vec2(b.x, b.y)), q1 = glm::min(p1, glm::vec2(b.z, b.w));
  if (q1.x <= q0.x || q1.y <= q0.y) return;
  glm::vec2 span = p1 - p0;
  // Cut uvs in proportion so a clipped quad keeps its picture in place.
  glm::vec2 t0 = (q0 - p0) / glm::max(span, glm::vec2(1e-9f)),
            t1 = (q1 - p0) / glm::max(span, glm::vec2(1e-9f));
  glm::vec2 u0 = glm::mix(uv0, uv1, t0), u1 = glm::mix(uv0, uv1, t1);
  const glm::vec2 corners[4][2] = {{{q0.x, q0.y}, {u0.x, u0.y}},
                                   {{q1.x, q0.y}, {u1.x, u0.y}},
                                   {{q1.x, q1.y}, {u1.x, u1.y}},
                                   {{q0.x, q1.y}, {u0.x, u1.y}}};
  const glm::vec4& place = kind == 0 ? sprite_place_ : glyph_place_;
  for (const auto& c : corners) {
    glm::vec2 uv = c[1] * glm::vec2(place.x, place.y) + glm::vec2(place.z, place.w);
    UiVertex v{c[0], uv, {colour[0], colour[1], colour[2], colour[3]}, kind, {0, 0, 0}};
    vertices_.push_back(v);
  }
}

void UiBatch::plain(glm::vec2 p0, glm::vec2 p1, const Rgba8 (&c)[4], glm::vec4 b) {
  glm::vec2 q0 = glm::max(p0, glm::vec2(b.x, b.y)), q1 = glm::min(p1, glm::vec2(b.z, b.w));
  if (q1.x <= q0.x || q1.y <= q0.y) return;
  glm::vec2 span = glm::max(p1 - p0, glm::vec2(1e-9f));
  // A clipped corner takes the colour the quad has there.
  auto colour_at = [&](glm::vec2 q, uint8_t out[4]) {
    glm::vec2 t = glm::clamp((q - p0) / span, 0.0f, 1.0f);
    for (int k = 0; k < 4; ++k) {
      float top = c[0][k] + (c[1][k] - c[0][k]) * t.x;
      float bottom = c[3][k] + (c[2][k] - c[3][k]) * t.x;
      out[k] = static_cast<uint8_t>(std::lround(top + (bottom - top) * t.y));
    }
  };
  const glm::vec2 corners[4] = {{q0.x, q0.y}, {q1.x, q0.y}, {q1.x, q1.y}, {q0.x, q1.y}};
  for (const glm::vec2& q : corners) {
    UiVertex v{q, kPlainUv, {0, 0, 0, 0}, 2, {0, 0, 0}};
    colour_at(q, v.colour);
    vertices_.push_back(v);
  }
}

void UiBatch::ramp(glm::vec2 p0, glm::vec2 p1, int cell, const std::array<Rgba8, kRampSamples>& rm,
                   const uint8_t colour[4], glm::vec4 b) {
  // Strips from the outer edge inwards; each strip's colour runs between two samples.
  for (int k = 0; k + 1 < kRampSamples; ++k) {
    float t0 = static_cast<float>(k) / (kRampSamples - 1);
    float t1 = static_cast<float>(k + 1) / (kRampSamples - 1);
    Rgba8 outer = tinted(rm[k], colour), inner = tinted(rm[k + 1], colour);
    if (outer[3] == 0 && inner[3] == 0) continue;
    glm::vec2 a = p0, z = p1;
    Rgba8 c[4];
    switch (cell) {
      case 1:  // top: outer edge at p0.y
        a.y = glm::mix(p0.y, p1.y, t0);
        z.y = glm::mix(p0.y, p1.y, t1);
        c[0] = c[1] = outer;
        c[2] = c[3] = inner;
        break;
      case 7:  // bottom: outer edge at p1.y
        a.y = glm::mix(p1.y, p0.y, t1);
        z.y = glm::mix(p1.y, p0.y, t0);
        c[0] = c[1] = inner;
        c[2] = c[3] = outer;
        break;
      case 3:  // left: outer edge at p0.x
        a.x = glm::mix(p0.x, p1.x, t0);
        z.x = glm::mix(p0.x, p1.x, t1);
        c[0] = c[3] = outer;
        c[1] = c[2] = inner;
        break;
      default:  // right: outer edge at p1.x
        a.x = glm::mix(p1.x, p0.x, t1);
        z.x = glm::mix(p1.x, p0.x, t0);
        c[0] = c[3] = inner;
        c[1] = c[2] = outer;
        break;
    }
    plain(a, z, c, b);
  }
}

void UiBatch::emit_rect(const UiRect& r) {
  if (!(r.size.x > 0) || !(r.size.y > 0)) return;
  uint8_t col[4];
  premultiplied(r.colour, r.alpha, col);
  if (col[3] == 0) return;
  glm::vec4 bounds = intersect(fill_region(r), as_bounds(r.clip));
  const SpriteRect& s = sprites_->rect(r.sprite);
  auto flat = [&](int cell, glm::vec2 p0, glm::vec2 p1) {
    Rgba8 c = tinted(s.flat[cell], col);
    if (c[3] == 0) return;
    const Rgba8 corners[4] = {c, c, c, c};
    plain(p0, p1, corners, bounds);
  };
  if (!r.sprite) {
    const Rgba8 c = {col[0], col[1], col[2], col[3]};
    const Rgba8 corners[4] = {c, c, c, c};
    plain(r.pos, r.pos + r.size, corners, bounds);
    return;
  }
  if (r.slice <= 0 || s.border <= 0) {
    if (s.flat_cells & kWholeFlat) {
      flat(4, r.pos, r.pos + r.size);
      return;
    }
    // Drawn at well under its size, an icon samples its half-size copy.
    bool small = r.size.x < s.size.x * 0.75f && r.size.y < s.size.y * 0.75f;
    glm::vec2 a = small ? s.half_uv0 : s.uv0, b = small ? s.half_uv1 : s.uv1;
    quad(r.pos, r.pos + r.size, glm::mix(a, b, r.uv0), glm::mix(a, b, r.uv1), col, 0, bounds);
    return;
  }
  // Nine-slice: corners keep their size, edges and middle stretch.
  float e = std::min({r.slice, r.size.x * 0.5f, r.size.y * 0.5f});
  glm::vec2 atlas(sprites_->size());
  glm::vec2 b = glm::vec2(s.border) / atlas;
  const float xs[4] = {r.pos.x, r.pos.x + e, r.pos.x + r.size.x - e, r.pos.x + r.size.x};
  const float ys[4] = {r.pos.y, r.pos.y + e, r.pos.y + r.size.y - e, r.pos.y + r.size.y};
  const float us[4] = {s.uv0.x, s.uv0.x + b.x, s.uv1.x - b.x, s.uv1.x};
  const float vs[4] = {s.uv0.y, s.uv0.y + b.y, s.uv1.y - b.y, s.uv1.y};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const int cell = y * 3 + x;
      if (!(xs[x + 1] > xs[x] && ys[y + 1] > ys[y]) || (cell == 4 && r.hollow)) continue;
      const glm::vec2 p0(xs[x], ys[y]), p1(xs[x + 1], ys[y + 1]);
      if (s.flat_cells & (1u << cell))
        flat(cell, p0, p1);
      else if (s.ramp_cells & (1u << cell))
        ramp(p0, p1, cell, s.ramp[cell / 2], col, bounds);
      else
        quad(p0, p1, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, col, 0, bounds);
    }
}

void UiBatch::emit_text(const Command& c) {
  const TextLayout* l = texts_->layout(c.text);
  if (!l) return;
  uint8_t col[4];
  premultiplied(c.rect.colour, c.rect.alpha, col);
  if (col[3] == 0) return;
  glm::vec4 bounds = as_bounds(c.rect.clip);
  // Whole pixels keep glyphs sharp.
  glm::vec2 at = glm::round(c.rect.pos);
  for (const GlyphQuad& g : l->quads) quad(at + g.p0, at + g.p1, g.uv0, g.uv1, col, 1, bounds);
}

}  // namespace eng
