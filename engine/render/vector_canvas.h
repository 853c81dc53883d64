#pragma once
// A small CPU vector rasteriser (anti-aliased by signed distance) that paints icons into
// an RGBA image. No GL here.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <initializer_list>
#include <vector>

namespace eng {

// A fill: one colour, or a vertical gradient over the shape's bounds (straight alpha).
struct Paint {
  glm::vec4 top{1.0f};
  glm::vec4 bottom{1.0f};
  Paint() = default;
  Paint(glm::vec4 c) : top(c), bottom(c) {}  // NOLINT: a colour is a paint
  Paint(glm::vec4 t, glm::vec4 b) : top(t), bottom(b) {}
};

using Contour = std::vector<glm::vec2>;

class VectorCanvas {
 public:
  VectorCanvas(int width, int height);

  // Maps design units to pixels: pixel = origin + unit * scale (y grows down).
  void set_view(glm::vec2 origin, float scale);

  void circle(glm::vec2 c, float r, const Paint& p, float grow = 0);
  void ellipse(glm::vec2 c, glm::vec2 radii, const Paint& p, float grow = 0);
  void rect(glm::vec2 a, glm::vec2 b, const Paint& p, float grow = 0);
  void round_rect(glm::vec2 a, glm::vec2 b, float radius, const Paint& p, float grow = 0);
  // A stroke with round ends.
  void line(glm::vec2 a, glm::vec2 b, float width, const Paint& p);
  // A round-jointed stroke through the points.
  void polyline(std::initializer_list<glm::vec2> pts, float width, const Paint& p);
  void polyline(const std::vector<glm::vec2>& pts, float width, const Paint& p);
  // A ring of radius r and stroke width w, from angle a0 to a1 (degrees, 0 = +x, clockwise on
  // screen).
  void arc(glm::vec2 c, float r, float w, float a0_deg, float a1_deg, const Paint& p);
  void polygon(std::initializer_list<glm::vec2> pts, const Paint& p, float grow = 0);
  // Contours filled with the even-odd rule (holes, glyph outlines).
  void shape(const std::vector<Contour>& contours, const Paint& p, float grow = 0);

  // Premultiplied RGBA8, rows top-down.
  void to_rgba8(std::vector<uint8_t>& out) const;
  // Copies the canvas into `dst` (premultiplied RGBA8, `dst_w` pixels wide) at (x, y).
  void blit_to(std::vector<uint8_t>& dst, int dst_w, int x, int y) const;
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  template <class Sdf>
  void fill(glm::vec2 lo, glm::vec2 hi, const Paint& p, Sdf sdf);
  glm::vec2 px(glm::vec2 u) const { return origin_ + u * scale_; }
  int w_, h_;
  glm::vec2 origin_{0, 0};
  float scale_ = 1.0f;
  std::vector<glm::vec4> px_;  // premultiplied float RGBA
};

}  // namespace eng
