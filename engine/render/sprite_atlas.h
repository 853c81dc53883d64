#pragma once
// Icons painted from vector shapes into one RGBA atlas at start-up: the ones registered
// by name (the game registers its own), then the atlas's plain shapes "panel" (a rounded
// rect, nine-sliced), "shadow" (its soft shadow), "circle" and "white". Painting is
// CPU-only (tests check the icons without a display); the renderer uploads pixels() as a
// texture.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/vector_canvas.h"

namespace eng {

// Paints one icon into a canvas viewed as 100 x 100 design units (y grows down).
using IconPainter = std::function<void(VectorCanvas&)>;
// Adds an icon that every atlas built afterwards paints under `name`, in the order of
// registration; registering a name again replaces its painter.
void register_icon(std::string name, IconPainter paint);
// Drops a registered icon; atlases built afterwards have no icon of that name.
void unregister_icon(std::string_view name);
// Every registered icon's name, in order.
std::vector<std::string> registered_icons();
// Outlines of a codepoint of the bold face, `height` design units tall around `centre`,
// for icons that carry a letter; none when the font lacks it.
std::vector<Contour> glyph_contours(int codepoint, glm::vec2 centre, float height);

// An icon's handle; 0 is "no sprite" (plain colour).
struct SpriteId {
  uint16_t index = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const SpriteId&) const = default;
};

// Colours across an edge cell of a nine-slice, from its outer edge inwards.
constexpr int kRampSamples = 4;
// SpriteRect::flat_cells: the whole sprite is one colour (and so is every cell).
constexpr uint16_t kWholeFlat = 1u << 9;
using Rgba8 = std::array<uint8_t, 4>;

struct SpriteRect {
  glm::vec2 uv0{0, 0}, uv1{0, 0};  // top-left and bottom-right in the atlas
  glm::ivec2 pos{0, 0};            // atlas pixels
  glm::ivec2 size{0, 0};
  float border = 0;                          // nine-slice corner size in atlas pixels (0: stretch)
  glm::vec2 half_uv0{0, 0}, half_uv1{0, 0};  // the same icon at half size, for small draws
  // What draws without the texture, which software GL samples slowly. Cells of the
  // nine-slice row by row (a sprite without a border is its middle cell, 4, alone): a bit
  // of `flat_cells` when the cell is one colour, flat[cell] (premultiplied); of
  // `ramp_cells` when an edge cell (1 top, 3 left, 5 right, 7 bottom) changes only across
  // the edge, ramp[cell / 2] its colours at kRampSamples even steps from the outer edge in;
  // kWholeFlat when the whole sprite is one colour.
  uint16_t flat_cells = 0;
  uint16_t ramp_cells = 0;
  std::array<Rgba8, 9> flat{};
  std::array<std::array<Rgba8, kRampSamples>, 4> ramp{};
};

class SpriteAtlas {
 public:
  // Paints every registered icon and the plain shapes, and a half-size copy of each below
  // them; safe to call again. Without `paint`, only names and rects are set.
  void build(bool paint = true);
  bool built() const { return !names_.empty(); }
  bool painted() const { return !pixels_.empty(); }

  // The id of a named icon; none when the name is unknown.
  SpriteId sprite_id(std::string_view name) const;
  // The rect of an icon; the plain white texel for none or an unknown id.
  const SpriteRect& rect(SpriteId id) const;
  std::string_view name(SpriteId id) const;
  // Every icon's name, in id order (id = position + 1).
  const std::vector<std::string>& names() const { return names_; }
  // The uv of a texel that is pure white, for untextured quads.
  glm::vec2 white_uv() const { return white_uv_; }

  // Premultiplied RGBA8, rows top-down.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  glm::ivec2 size() const { return size_; }
  // One icon's pixels (premultiplied RGBA8, rect(id).size).
  void copy_sprite(SpriteId id, std::vector<uint8_t>& rgba) const;

 private:
  std::vector<std::string> names_;
  std::map<std::string, uint16_t, std::less<>> ids_;  // looked up every frame by the UI
  std::vector<SpriteRect> rects_;                     // [0] is the white texel
  std::vector<uint8_t> pixels_;
  glm::ivec2 size_{0, 0};
  glm::vec2 white_uv_{0, 0};
};

}  // namespace eng
