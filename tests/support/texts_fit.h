#pragma once
// Texts as the window draws them: the fonts it measures with, and every text a player sees
// laid out in its own box.
#include <string>
#include <vector>

#include "app/window_frontend.h"
#include "engine/render/font.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace test {

// The window's fonts, without their atlas.
inline const eng::FontLibrary& measuring_fonts() {
  static eng::FontLibrary* fonts = [] {
    auto* f = new eng::FontLibrary;
    eng::FontLibrary::Options o;
    o.build_atlas = false;
    f->load(o);
    return f;
  }();
  return *fonts;
}

// Each shown text that runs out of its box (wider or taller), described with its path, its
// words and both sizes; empty when all fit. Lays the interface out first.
inline std::vector<std::string> texts_out_of_their_boxes(eng::UiSystem& ui, eng::World& w) {
  ui.layout(w);
  std::vector<std::string> out;
  for (const eng::UiItem& it : ui.items()) {
    if (!it.text || it.alpha <= 0.001f || it.text->text.empty()) continue;
    eng::TextLayout drawn;
    measuring_fonts().layout(it.text->text, hv::drawn_text_style(it), {it.rect.w, it.rect.h},
                             drawn);
    if (drawn.size.x <= it.rect.w + 1 && drawn.size.y <= it.rect.h + 1) continue;
    const eng::Object* o = w.get(it.object);
    out.push_back((o ? o->path() : std::string("?")) + " \"" + it.text->text + "\" takes " +
                  std::to_string(drawn.size.x) + "x" + std::to_string(drawn.size.y) + " (" +
                  std::to_string(drawn.lines) + " lines) of " + std::to_string(it.rect.w) + "x" +
                  std::to_string(it.rect.h));
  }
  return out;
}

}  // namespace test
