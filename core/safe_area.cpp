#include "core/safe_area.h"

#include "engine/platform/device.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/widgets.h"

namespace hv {

void SafeArea::on_wake() {
  eng::RectTransform* rt = object().get<eng::RectTransform>();
  if (!rt) return;
  eng::DeviceRect a = eng::safe_area();
  float w = static_cast<float>(eng::screen_width());
  float h = static_cast<float>(eng::screen_height());
  if (w <= 0 || h <= 0) return;
  // The device gives the rectangle from the top-left; anchors count from the bottom-left.
  float x = static_cast<float>(a.x);
  float y = h - static_cast<float>(a.y + a.h);
  rt->anchor_min = {x / w, y / h};
  rt->anchor_max = {(x + a.w) / w, (y + a.h) / h};
}

void SafeArea::describe(eng::TypeBuilder<SafeArea>& t) {}
ENG_COMPONENT(SafeArea);

}  // namespace hv
