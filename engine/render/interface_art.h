#pragma once
// The pictures the interface draws with, made on the CPU: the glyph atlas and the icons,
// packed into the one RGBA image the renderer uploads. After the window itself they are the
// dearest part of a window's start-up, so a window has them made on worker threads while it
// opens. No GL here, and nothing the game's frame touches.
#include <future>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/sprite_atlas.h"

namespace eng {

struct InterfaceArt {
  FontLibrary fonts;
  SpriteAtlas sprites;
  // Premultiplied RGBA8, rows top-down: the icons at the top left, the glyphs' coverage
  // below them as white.
  std::vector<uint8_t> pixels;
  glm::ivec2 size{0, 0};
  glm::ivec2 glyphs_at{0, 0};  // where the glyph atlas starts in `pixels`
  std::string problem;         // why the fonts did not load; empty when they did
};

// Loads the fonts and paints the icons (at the same time where there are threads), then packs.
InterfaceArt make_interface_art(const FontLibrary::Options& fonts);

// make_interface_art started on a worker thread (where the platform has none, it runs when
// taken). The icons registered when it starts are the ones painted.
class InterfaceArtJob {
 public:
  // (Left untaken, the art is still waited for when the job goes.)
  explicit InterfaceArtJob(FontLibrary::Options fonts);
  InterfaceArtJob(const InterfaceArtJob&) = delete;
  InterfaceArtJob& operator=(const InterfaceArtJob&) = delete;
  // Waits for the art; once only.
  InterfaceArt take();

 private:
  std::future<InterfaceArt> art_;
};

}  // namespace eng
