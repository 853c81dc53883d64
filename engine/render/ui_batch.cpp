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

}  // namespace

UiBatch::UiBatch(const SpriteAtlas& sprites, const TextCache& texts)
    : sprites_(&sprites), texts_(&texts) {}

void UiBatch::set_uv_placement(glm::vec4 sprite_scale_offset, glm::vec4 glyph_scale_offset) {
  sprite_place_ = sprite_scale_offset;
  glyph_place_ = glyph_scale_offset;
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
  for (uint64_t k : keys_) {
    const Command& c = commands_[k & 0xffffffffu];
    const size_t first = vertices_.size();
    if (c.is_text) {
      emit_text(c);
      turn(first, c.rect.angle, c.pivot);
    } else {
      emit_rect(c.rect);
      turn(first, c.rect.angle, c.rect.pos + c.rect.size * 0.5f);
    }
  }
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

void UiBatch::emit_rect(const UiRect& r) {
  if (!(r.size.x > 0) || !(r.size.y > 0)) return;
  uint8_t col[4];
  premultiplied(r.colour, r.alpha, col);
  if (col[3] == 0) return;
  glm::vec4 bounds = intersect(fill_region(r), as_bounds(r.clip));
  const SpriteRect& s = sprites_->rect(r.sprite);
  if (!r.sprite) {
    glm::vec2 w = sprites_->white_uv();
    quad(r.pos, r.pos + r.size, w, w, col, 0, bounds);
    return;
  }
  if (r.slice <= 0 || s.border <= 0) {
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
    for (int x = 0; x < 3; ++x)
      if (xs[x + 1] > xs[x] && ys[y + 1] > ys[y])
        quad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, col, 0,
             bounds);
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
