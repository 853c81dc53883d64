#pragma once
// Fonts and text layout on the CPU: UTF-8 (Latin and Cyrillic), sizes, alignment and
// wrapping. No GL here, so the headless game measures texts with the same code that
// the window draws them with; the renderer only uploads atlas_pixels().
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class FontFace : uint8_t { regular = 0, bold = 1 };
enum class HAlign : uint8_t { left, centre, right };
enum class VAlign : uint8_t { top, middle, bottom };

struct TextStyle {
  FontFace face = FontFace::regular;
  float size = 24.0f;  // em size in pixels
  HAlign h_align = HAlign::left;
  VAlign v_align = VAlign::top;
  bool wrap = true;           // wrap to the box width (when the box has one)
  float line_spacing = 1.0f;  // multiplier of the font's line height
  bool operator==(const TextStyle&) const = default;
};

// One glyph: pixels relative to the box's top-left corner (y down), uvs in the atlas.
struct GlyphQuad {
  glm::vec2 p0, p1;
  glm::vec2 uv0, uv1;
};

struct TextMetrics {
  glm::vec2 size{0, 0};  // widest line x (lines x line height)
  int lines = 0;
};

// The result of a layout; reuse one object to keep its buffers.
struct TextLayout {
  std::vector<GlyphQuad> quads;
  glm::vec2 size{0, 0};    // as TextMetrics::size
  glm::vec2 origin{0, 0};  // top-left of the text block inside the box
  int lines = 0;
  int missing = 0;  // code points shown as '?' (not in the font's packed ranges)
  // Scratch kept between layouts so that steady-state rebuilds do not allocate.
  std::vector<char32_t> scratch_text;
  struct Line {
    uint32_t begin, end;
    float width;
  };
  std::vector<Line> scratch_lines;
};

// Decodes UTF-8; malformed bytes become U+FFFD. Appends to `out`.
void decode_utf8(std::string_view text, std::vector<char32_t>& out);

class FontLibrary {
 public:
  struct Options {
    std::string regular_path;  // empty: DejaVu Sans from fonts-dejavu-core
    std::string bold_path;     // empty: DejaVu Sans Bold
    bool build_atlas = true;   // false: metrics only (headless measuring)
  };
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;
  // A moved-from library is an empty one (not loaded).
  FontLibrary(FontLibrary&& other);
  FontLibrary& operator=(FontLibrary&& other) noexcept;

  // Loads both faces and, when asked, packs the glyph atlas; false with a reason.
  bool load(const Options& options, std::string* why = nullptr);
  bool loaded() const;
  // Size of `text` laid out with `style`; wraps at `max_width` when it is > 0 and
  // style.wrap is set.
  TextMetrics measure(std::string_view text, const TextStyle& style, float max_width = 0) const;
  // Glyph quads of `text` aligned inside `box` (a zero box side aligns around 0).
  // Without an atlas the quads are left empty but sizes are still filled in.
  void layout(std::string_view text, const TextStyle& style, glm::vec2 box, TextLayout& out) const;
  // True when the code point has a real glyph in the face (packed, not the fallback).
  bool has_glyph(FontFace face, char32_t cp) const;
  // Distance between baselines at `size`.
  float line_height(FontFace face, float size) const;

  // The glyph atlas: one byte of coverage per pixel, rows top-down.
  const std::vector<uint8_t>& atlas_pixels() const;
  glm::ivec2 atlas_size() const;
  // Rows of the atlas that hold glyphs (the rest is empty and need not be uploaded).
  int atlas_used_height() const;

  static std::string default_path(FontFace face);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
