#pragma once
// The window client: a window, rendering, real input and sound.
#include <memory>
#include <string>

#include "app/game_app.h"
#include "engine/render/font.h"
#include "engine/render/window.h"

namespace eng {
struct UiItem;
}

namespace hv {

// How a laid-out text is drawn: its face, size in window pixels, alignment and wrapping.
eng::TextStyle drawn_text_style(const eng::UiItem& it);

// Opens the window; nullptr with the reason when there is no display.
std::unique_ptr<Frontend> make_window_frontend(GameApp& app, std::string& why,
                                               const eng::WindowSettings& settings = {});

}  // namespace hv
