#include "engine/render/vector_canvas.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

namespace eng {

namespace {

float seg_dist2(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  glm::vec2 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  glm::vec2 d = p - (a + ab * t);
  return glm::dot(d, d);
}

float seg_dist(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  return std::sqrt(seg_dist2(p, a, b));
}

uint8_t to_byte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Signed distance to contours (negative inside, even-odd rule).
float contours_sdf(const std::vector<Contour>& cs, glm::vec2 p) {
  float d = 1e30f;
  bool inside = false;
  for (const Contour& c : cs) {
    size_t n = c.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      glm::vec2 a = c[j], b = c[i];
      d = std::min(d, seg_dist2(p, a, b));
      if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
        inside = !inside;
    }
  }
  d = std::sqrt(d);
  return inside ? -d : d;
}

// The pixels [x0, x1] x [y0, y1] that a fill over lo..hi visits on a w x h canvas.
struct PixelSpan {
  int x0, y0, x1, y1;
  PixelSpan(glm::vec2 lo, glm::vec2 hi, int w, int h)
      : x0(std::max(0, static_cast<int>(std::floor(lo.x)) - 1)),
        y0(std::max(0, static_cast<int>(std::floor(lo.y)) - 1)),
        x1(std::min(w - 1, static_cast<int>(std::ceil(hi.x)) + 1)),
        y1(std::min(h - 1, static_cast<int>(std::ceil(hi.y)) + 1)) {}
};

// contours_sdf at pixel centres, for big outlines: a pixel's side comes from its row's
// crossings, and its distance only from the edges near its tile. Farther than `reach` from
// every edge a pixel is covered whole or not at all, so the distance there is left as any
// value beyond reach; within it, the result is contours_sdf's to the bit (the same edges,
// the same arithmetic).
class EdgeField {
 public:
  EdgeField(const std::vector<Contour>& cs, const PixelSpan& span, float reach)
      : span_(span), reach2_(reach * reach) {
    cols_ = (span.x1 - span.x0) / kTile + 1;
    const int rows = span.y1 - span.y0 + 1;
    const int tile_rows = (rows - 1) / kTile + 1;
    for (const Contour& c : cs)
      for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) edges_.push_back({c[j], c[i]});
    // Crossings of each row's centre line, as contours_sdf finds them.
    row_start_.assign(static_cast<size_t>(rows) + 1, 0);
    for (int r = 0; r < rows; ++r) {
      const float y = static_cast<float>(span.y0 + r) + 0.5f;
      for (const auto& [a, b] : edges_)
        if ((b.y > y) != (a.y > y))
          crossings_.push_back((a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x);
      std::sort(crossings_.begin() + row_start_[static_cast<size_t>(r)], crossings_.end());
      row_start_[static_cast<size_t>(r) + 1] = static_cast<uint32_t>(crossings_.size());
    }
    // Each edge listed in every tile its box, grown by the reach, overlaps.
    const size_t tiles = static_cast<size_t>(cols_) * tile_rows;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;  // tile, edge
    auto tile_of = [&](float v, int first, int last) {
      return std::clamp(static_cast<int>(std::floor((v - static_cast<float>(first)) / kTile)), 0,
                        (last - first) / kTile);
    };
    for (uint32_t e = 0; e < edges_.size(); ++e) {
      const auto& [a, b] = edges_[e];
      glm::vec2 lo = glm::min(a, b) - reach, hi = glm::max(a, b) + reach;
      if (hi.x < static_cast<float>(span.x0) || lo.x > static_cast<float>(span.x1 + 1) ||
          hi.y < static_cast<float>(span.y0) || lo.y > static_cast<float>(span.y1 + 1))
        continue;
      const int tx0 = tile_of(lo.x, span.x0, span.x1), tx1 = tile_of(hi.x, span.x0, span.x1);
      const int ty0 = tile_of(lo.y, span.y0, span.y1), ty1 = tile_of(hi.y, span.y0, span.y1);
      for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
          pairs.push_back({static_cast<uint32_t>(ty * cols_ + tx), e});
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    tile_start_.assign(tiles + 1, 0);
    tile_edges_.reserve(pairs.size());
    for (const auto& [t, e] : pairs) {
      ++tile_start_[t + 1];
      tile_edges_.push_back(e);
    }
    for (size_t t = 0; t < tiles; ++t) tile_start_[t + 1] += tile_start_[t];
  }

  // Signed distance at a pixel centre of the span (negative inside, even-odd rule).
  float operator()(glm::vec2 p) const {
    const int x = static_cast<int>(std::floor(p.x)) - span_.x0;
    const int r = static_cast<int>(std::floor(p.y)) - span_.y0;
    if (x < 0 || r < 0 || x > span_.x1 - span_.x0 ||
        static_cast<size_t>(r) + 1 >= row_start_.size())
      return kFar;
    auto first = crossings_.begin() + row_start_[static_cast<size_t>(r)];
    auto last = crossings_.begin() + row_start_[static_cast<size_t>(r) + 1];
    // contours_sdf flips for every crossing right of the pixel (p.x < crossing).
    const bool inside = (last - std::upper_bound(first, last, p.x)) % 2 == 1;
    const size_t tile = static_cast<size_t>(r / kTile) * cols_ + static_cast<size_t>(x / kTile);
    float d = kFar * kFar;
    if (tile + 1 < tile_start_.size())
      for (uint32_t k = tile_start_[tile]; k < tile_start_[tile + 1]; ++k) {
        const auto& [a, b] = edges_[tile_edges_[k]];
        d = std::min(d, seg_dist2(p, a, b));
      }
    if (d > reach2_) return inside ? -kFar : kFar;
    d = std::sqrt(d);
    return inside ? -d : d;
  }

 private:
  static constexpr int kTile = 8;       // pixels a side
  static constexpr float kFar = 1e15f;  // beyond any reach
  PixelSpan span_;
  float reach2_;
  int cols_ = 1;
  std::vector<std::pair<glm::vec2, glm::vec2>> edges_;
  std::vector<float> crossings_;
  std::vector<uint32_t> row_start_;
  std::vector<uint32_t> tile_start_;
  std::vector<uint32_t> tile_edges_;
};

// Whether the outline turns one way only, once round (a convex polygon, not a star).
bool convex(const Contour& c) {
  int turn = 0;
  float total = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    glm::vec2 a = c[i], b = c[(i + 1) % c.size()], d = c[(i + 2) % c.size()];
    glm::vec2 e = b - a, f = d - b;
    float z = e.x * f.y - e.y * f.x;
    int s = z > 1e-6f ? 1 : (z < -1e-6f ? -1 : 0);
    total += std::atan2(z, glm::dot(e, f));
    if (s == 0) continue;
    if (turn == 0) turn = s;
    if (s != turn) return false;
  }
  return turn != 0 && std::abs(std::abs(total) - glm::two_pi<float>()) < 0.01f;
}

}  // namespace

VectorCanvas::VectorCanvas(int width, int height)
    : w_(std::max(width, 1)),
      h_(std::max(height, 1)),
      px_(static_cast<size_t>(w_) * h_, glm::vec4(0)) {}

void VectorCanvas::set_view(glm::vec2 origin, float scale) {
  origin_ = origin;
  scale_ = scale;
}

template <class Sdf>
void VectorCanvas::fill(glm::vec2 lo, glm::vec2 hi, const Paint& p, Sdf sdf) {
  const PixelSpan ps(lo, hi, w_, h_);
  const int x0 = ps.x0, y0 = ps.y0, x1 = ps.x1, y1 = ps.y1;
  float span = std::max(hi.y - lo.y, 1e-3f);
  for (int y = y0; y <= y1; ++y) {
    float t = std::clamp((y + 0.5f - lo.y) / span, 0.0f, 1.0f);
    glm::vec4 c = glm::mix(p.top, p.bottom, t);
    glm::vec4 pre(glm::vec3(c) * c.a, c.a);
    for (int x = x0; x <= x1; ++x) {
      float d = sdf(glm::vec2(x + 0.5f, y + 0.5f));
      float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cov <= 0) continue;
      glm::vec4& dst = px_[static_cast<size_t>(y) * w_ + x];
      glm::vec4 s = pre * cov;
      dst = s + dst * (1.0f - s.a);
    }
  }
}

void VectorCanvas::circle(glm::vec2 c, float r, const Paint& p, float grow) {
  glm::vec2 cp = px(c);
  float rp = (r + grow) * scale_;
  fill(cp - rp, cp + rp, p, [&](glm::vec2 q) { return glm::length(q - cp) - rp; });
}

void VectorCanvas::ellipse(glm::vec2 c, glm::vec2 radii, const Paint& p, float grow) {
  glm::vec2 cp = px(c);
  glm::vec2 rp = (radii + grow) * scale_;
  float m = std::min(rp.x, rp.y);
  // Distance in the stretched space, scaled back: close enough for icons.
  fill(cp - rp, cp + rp, p, [&](glm::vec2 q) { return (glm::length((q - cp) / rp) - 1.0f) * m; });
}

void VectorCanvas::rect(glm::vec2 a, glm::vec2 b, const Paint& p, float grow) {
  round_rect(a, b, 0, p, grow);
}

void VectorCanvas::round_rect(glm::vec2 a, glm::vec2 b, float radius, const Paint& p, float grow) {
  glm::vec2 lo = px(glm::min(a, b)) - grow * scale_, hi = px(glm::max(a, b)) + grow * scale_;
  glm::vec2 c = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  float r = std::min((radius + grow) * scale_, std::min(half.x, half.y));
  fill(lo, hi, p, [&](glm::vec2 q) {
    glm::vec2 d = glm::abs(q - c) - half + r;
    return glm::length(glm::max(d, glm::vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - r;
  });
}

void VectorCanvas::line(glm::vec2 a, glm::vec2 b, float width, const Paint& p) {
  glm::vec2 pa = px(a), pb = px(b);
  float hw = width * 0.5f * scale_;
  fill(glm::min(pa, pb) - hw, glm::max(pa, pb) + hw, p,
       [&](glm::vec2 q) { return seg_dist(q, pa, pb) - hw; });
}

void VectorCanvas::polyline(std::initializer_list<glm::vec2> pts, float width, const Paint& p) {
  polyline(std::vector<glm::vec2>(pts), width, p);
}

void VectorCanvas::polyline(const std::vector<glm::vec2>& pts, float width, const Paint& p) {
  if (pts.size() < 2) return;
  std::vector<glm::vec2> v;
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (glm::vec2 u : pts) {
    v.push_back(px(u));
    lo = glm::min(lo, v.back());
    hi = glm::max(hi, v.back());
  }
  float hw = width * 0.5f * scale_;
  fill(lo - hw, hi + hw, p, [&](glm::vec2 q) {
    float d = 1e30f;
    for (size_t i = 1; i < v.size(); ++i) d = std::min(d, seg_dist(q, v[i - 1], v[i]));
    return d - hw;
  });
}

void VectorCanvas::arc(glm::vec2 c, float r, float w, float a0_deg, float a1_deg, const Paint& p) {
  glm::vec2 cp = px(c);
  float rp = r * scale_, hw = w * 0.5f * scale_;
  float a0 = glm::radians(a0_deg), a1 = glm::radians(a1_deg);
  if (a1 < a0) std::swap(a0, a1);
  glm::vec2 e0 = cp + rp * glm::vec2(std::cos(a0), std::sin(a0));
  glm::vec2 e1 = cp + rp * glm::vec2(std::cos(a1), std::sin(a1));
  fill(cp - rp - hw, cp + rp + hw, p, [&](glm::vec2 q) {
    glm::vec2 d = q - cp;
    float ang = std::atan2(d.y, d.x);
    // Bring the angle into [a0, a0 + 2pi).
    while (ang < a0) ang += glm::two_pi<float>();
    while (ang >= a0 + glm::two_pi<float>()) ang -= glm::two_pi<float>();
    if (ang <= a1) return std::abs(glm::length(d) - rp) - hw;
    return std::min(glm::length(q - e0), glm::length(q - e1)) - hw;  // round caps
  });
}

void VectorCanvas::polygon(std::initializer_list<glm::vec2> pts, const Paint& p, float grow) {
  shape({Contour(pts)}, p, grow);
}

void VectorCanvas::shape(const std::vector<Contour>& contours, const Paint& p, float grow) {
  std::vector<Contour> cs;
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const Contour& c : contours) {
    if (c.size() < 3) continue;
    cs.emplace_back();
    for (glm::vec2 u : c) {
      cs.back().push_back(px(u));
      lo = glm::min(lo, cs.back().back());
      hi = glm::max(hi, cs.back().back());
    }
  }
  if (cs.empty()) return;
  float g = grow * scale_;
  // (Small shapes are all edge: working out their rows would cost more than it saves.)
  if (cs.size() == 1 && hi.x - lo.x > 8 && hi.y - lo.y > 8 && convex(cs[0])) {
    // A pixel well inside a convex outline is covered whole, one well outside not at all:
    // no distance to work out for either. Inside: per row, where the lines a pixel above,
    // through and below it all run inside with a pixel and a half to spare (the rectangle
    // round the pixel is then inside, its centre a pixel or more from the edge). Outside:
    // beyond the outline's reach within a band of rows round the row, as far again.
    const Contour& c = cs[0];
    auto inside = [&](float y, float& a, float& b) {
      a = 1e30f, b = -1e30f;
      for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        glm::vec2 u = c[j], v = c[i];
        if ((u.y <= y) == (v.y <= y)) continue;
        float x = u.x + (y - u.y) / (v.y - u.y) * (v.x - u.x);
        a = std::min(a, x), b = std::max(b, x);
      }
    };
    const int y0 = static_cast<int>(std::floor(lo.y - g)) - 2;
    const int y1 = static_cast<int>(std::ceil(hi.y + g)) + 2;
    const float band = g + 1.5f;
    std::vector<glm::vec4> span(static_cast<size_t>(y1 - y0 + 1));  // inside x0, x1; reach x0, x1
    for (int y = y0; y <= y1; ++y) {
      const float yc = y + 0.5f;
      glm::vec2 in(-1e30f, 1e30f);
      for (float dy : {-1.0f, 0.0f, 1.0f}) {
        float a, b;
        inside(yc + dy, a, b);
        in = glm::vec2(std::max(in.x, a + 1.5f), std::min(in.y, b - 1.5f));
      }
      // The outline within the band is convex: its ends lie on the band's edges or are
      // corners inside it.
      glm::vec2 reach(1e30f, -1e30f);
      for (float dy : {-band, band}) {
        float a, b;
        inside(yc + dy, a, b);
        reach = glm::vec2(std::min(reach.x, a), std::max(reach.y, b));
      }
      for (glm::vec2 v : c)
        if (std::abs(v.y - yc) <= band)
          reach = glm::vec2(std::min(reach.x, v.x), std::max(reach.y, v.x));
      span[static_cast<size_t>(y - y0)] = glm::vec4(in, reach.x - band, reach.y + band);
    }
    fill(lo - g, hi + g, p, [&](glm::vec2 q) {
      int r = static_cast<int>(std::floor(q.y)) - y0;
      if (r >= 0 && r < static_cast<int>(span.size())) {
        const glm::vec4& s = span[static_cast<size_t>(r)];
        if (q.x >= s.x && q.x <= s.y) return -2.0f;
        if (q.x < s.z || q.x > s.w) return 2.0f;  // no coverage
      }
      return contours_sdf(cs, q) - g;
    });
    return;
  }
  const PixelSpan ps(lo - g, hi + g, w_, h_);
  if (ps.x1 < ps.x0 || ps.y1 < ps.y0) return;
  // Past half a pixel beyond the grown edge nothing changes (a margin for rounding).
  const EdgeField field(cs, ps, std::abs(g) + 1.0f);
  fill(lo - g, hi + g, p, [&](glm::vec2 q) { return field(q) - g; });
}

void VectorCanvas::to_rgba8(std::vector<uint8_t>& out) const {
  out.resize(px_.size() * 4);
  for (size_t i = 0; i < px_.size(); ++i)
    for (int k = 0; k < 4; ++k) out[i * 4 + k] = to_byte(px_[i][k]);
}

void VectorCanvas::blit_to(std::vector<uint8_t>& dst, int dst_w, int x, int y) const {
  int dst_h = dst_w > 0 ? static_cast<int>(dst.size() / 4 / dst_w) : 0;
  for (int row = 0; row < h_; ++row) {
    int ty = y + row;
    if (ty < 0 || ty >= dst_h) continue;
    for (int col = 0; col < w_; ++col) {
      int tx = x + col;
      if (tx < 0 || tx >= dst_w) continue;
      const glm::vec4& s = px_[static_cast<size_t>(row) * w_ + col];
      uint8_t* d = &dst[(static_cast<size_t>(ty) * dst_w + tx) * 4];
      for (int k = 0; k < 4; ++k) d[k] = to_byte(s[k]);
    }
  }
}

}  // namespace eng
