#pragma once
// The 2D interface pass on the CPU: rects (sprites, fills, nine-slice panels) and
// cached text layouts, sorted by the caller's draw order into one vertex array that
// the renderer uploads and draws with a single call. No GL here.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/sprite_atlas.h"

namespace eng {

// How a fill fraction cuts a rect: which edge stays put while the rest is cut away.
enum class FillMode : uint8_t { none, from_left, from_right, from_bottom, from_top };

// A screen rectangle in pixels, origin at the top left, y down.
struct UiRect {
  glm::vec2 pos{0, 0};
  glm::vec2 size{0, 0};
  glm::vec4 colour{1.0f};          // multiplies the sprite (straight alpha)
  SpriteId sprite;                 // none: plain colour
  glm::vec2 uv0{0, 0}, uv1{1, 1};  // part of the sprite, in 0..1 of its rect
  FillMode fill_mode = FillMode::none;
  float fill = 1.0f;           // 0..1 (clamped; not-a-number shows full)
  float alpha = 1.0f;          // multiplies colour.a (fades)
  float slice = 0;             // nine-slice corner size on screen (sprites with a border)
  int order = 0;               // lower draws first; equal orders keep call order
  glm::vec4 clip{0, 0, 0, 0};  // x, y, w, h; w or h <= 0: no clip (before the turn)
  float angle = 0;             // turn about the rect's centre, anticlockwise on screen, radians
  bool hollow = false;         // nine-slice: no middle cell (something opaque covers it)
};

// A cached text's handle; 0 is none; stale after destroy.
struct TextId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const TextId&) const = default;
};

// Text layouts kept between frames; a layout is rebuilt only when its string, style
// or box changes.
class TextCache {
 public:
  explicit TextCache(const FontLibrary& fonts) : fonts_(&fonts) {}
  TextId create();
  void destroy(TextId id);
  bool valid(TextId id) const;
  // Sets what the text shows; true when this rebuilt the layout.
  bool set(TextId id, std::string_view text, const TextStyle& style, glm::vec2 box);
  // The layout, or nullptr for a stale id.
  const TextLayout* layout(TextId id) const;
  const std::string* text(TextId id) const;
  uint64_t rebuild_count() const { return rebuilds_; }
  size_t live_count() const;

 private:
  struct Entry {
    uint32_t generation = 1;
    bool live = false;
    bool built = false;
    std::string text;
    TextStyle style;
    glm::vec2 box{0, 0};
    TextLayout layout;
  };
  const Entry* find(TextId id) const;
  const FontLibrary* fonts_;
  std::vector<Entry> entries_;  // [0] unused so that index 0 means none
  std::vector<uint32_t> free_;
  uint64_t rebuilds_ = 0;
};

// One interface vertex: kind 0 comes from the sprite atlas, kind 1 from the glyph atlas
// (the renderer places both in one texture), kind 2 is plain colour: its uv is kPlainUv and
// the renderer samples no texture for it.
constexpr glm::vec2 kPlainUv{-1, -1};
struct UiVertex {
  glm::vec2 pos;
  glm::vec2 uv;
  uint8_t colour[4];  // premultiplied
  uint8_t kind;
  uint8_t pad[3];
};
static_assert(sizeof(UiVertex) == 24);

class UiBatch {
 public:
  UiBatch(const SpriteAtlas& sprites, const TextCache& texts);
  // Where the two atlases sit in the texture that is drawn with: uv' = uv * scale + offset
  // (the renderer packs sprites and glyphs into one texture; the default is unchanged).
  void set_uv_placement(glm::vec4 sprite_scale_offset, glm::vec4 glyph_scale_offset);
  // Starts a frame's list (keeps buffers).
  void begin();
  void rect(const UiRect& r);
  // A cached text with its box's top-left corner at `pos`, turned by `angle` (anticlockwise
  // on screen, radians) about `pivot`.
  void text(TextId id, glm::vec2 pos, glm::vec4 colour, int order = 0, float alpha = 1.0f,
            glm::vec4 clip = {0, 0, 0, 0}, float angle = 0, glm::vec2 pivot = {0, 0});
  // Sorts by order and writes the vertices: four per quad, in runs of plain and of
  // textured quads (see runs()).
  void finish();
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  size_t quad_count() const { return vertices_.size() / 4; }
  // Quads of one kind drawn together: a quad moves into an earlier run of its kind only
  // past quads it does not overlap, so the picture is that of the draw order. Plain runs
  // need no texture, which software GL samples slowly.
  struct Run {
    uint32_t first_quad = 0, quad_count = 0;
    bool plain = false;
  };
  const std::vector<Run>& runs() const { return runs_; }
  size_t command_count() const { return commands_.size(); }

 private:
  struct Command {
    UiRect rect;
    TextId text;
    glm::vec2 pivot{0, 0};  // what a text turns about
    bool is_text = false;
  };
  // Turns the vertices from `first` on about `centre`.
  void turn(size_t first, float angle, glm::vec2 centre);
  void emit_rect(const UiRect& r);
  void emit_text(const Command& c);
  void quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, const uint8_t colour[4],
            uint8_t kind, glm::vec4 clip);
  // An untextured quad; corner colours top-left, top-right, bottom-right, bottom-left.
  void plain(glm::vec2 p0, glm::vec2 p1, const Rgba8 (&corners)[4], glm::vec4 clip);
  // A nine-slice edge cell from its ramp of colours, in strips across the edge.
  void ramp(glm::vec2 p0, glm::vec2 p1, int cell, const std::array<Rgba8, kRampSamples>& ramp,
            const uint8_t colour[4], glm::vec4 clip);
  const SpriteAtlas* sprites_;
  const TextCache* texts_;
  glm::vec4 sprite_place_{1, 1, 0, 0};
  glm::vec4 glyph_place_{1, 1, 0, 0};
  glm::vec2 white_uv_{0, 0};  // the atlas's white texel, placed
  std::vector<Command> commands_;
  // Groups the quads of vertices_ into runs_ (reordering them).
  void group_runs();
  std::vector<uint64_t> keys_;
  std::vector<UiVertex> vertices_;
  std::vector<UiVertex> sorted_;
  std::vector<uint16_t> levels_, cells_;
  std::vector<glm::ivec4> boxes_;     // per quad: the grid cells it covers
  std::vector<uint32_t> group_ends_;  // quads of one command end before each
  std::vector<uint32_t> level_starts_;
  std::vector<Run> runs_;
};

}  // namespace eng
