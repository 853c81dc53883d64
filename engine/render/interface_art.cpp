/*
 * Loads the fonts in one task while the calling thread builds the sprites, then joins the two
 * before pack() copies both pictures into one image. The tasks write separate members of
 * InterfaceArt, so they need no lock. InterfaceArtJob runs the whole of this behind a future.
 */
#include "engine/render/interface_art.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {

// Web builds without threads make everything on the one thread there is.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr std::launch kWorker = std::launch::deferred;
#else
constexpr std::launch kWorker = std::launch::async;
#endif

void pack(InterfaceArt& art) {
  const glm::ivec2 ss = art.sprites.size(), gs = art.fonts.atlas_size();
  const int glyph_rows = art.fonts.atlas_used_height();
  // Icons of 256x64 over a 512-wide atlas with 100 used rows give 512x164, glyphs at (0, 64).
  art.size = {std::max(ss.x, gs.x), ss.y + glyph_rows};
  art.glyphs_at = {0, ss.y};
  const auto w = static_cast<size_t>(art.size.x);
  art.pixels.assign(w * art.size.y * 4, 0);
  const std::vector<uint8_t>& s = art.sprites.pixels();
  for (int y = 0; y < ss.y; ++y)
    std::copy_n(&s[static_cast<size_t>(y) * ss.x * 4], ss.x * 4, &art.pixels[y * w * 4]);
  const std::vector<uint8_t>& g = art.fonts.atlas_pixels();
  for (int y = 0; y < glyph_rows; ++y) {
    uint8_t* dst = &art.pixels[(static_cast<size_t>(ss.y) + y) * w * 4];
    const uint8_t* src = &g[static_cast<size_t>(y) * gs.x];
    // Coverage 128 becomes (128, 128, 128, 128): white at half alpha, premultiplied.
    for (int x = 0; x < gs.x; ++x) std::fill_n(dst + x * 4, 4, src[x]);
  }
}

}  // namespace

InterfaceArt make_interface_art(const FontLibrary::Options& fonts) {
  InterfaceArt art;
  auto loaded = std::async(kWorker, [&fonts, &art] {
    std::string why;
    if (!art.fonts.load(fonts, &why)) art.problem = why.empty() ? "cannot load" : why;
  });
  art.sprites.build();
  // The task writes `art` by reference, so `problem` may be read only after this; a deferred task
  // runs here.
  loaded.get();
  if (art.problem.empty()) pack(art);
  return art;
}

InterfaceArtJob::InterfaceArtJob(FontLibrary::Options fonts)
    : art_(std::async(kWorker, [fonts = std::move(fonts)] { return make_interface_art(fonts); })) {}

InterfaceArt InterfaceArtJob::take() {
  if (!art_.valid()) {
    InterfaceArt none;
    none.problem = "the interface art was taken already";
    return none;
  }
  return art_.get();
}

}  // namespace eng
