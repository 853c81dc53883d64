#pragma once
// The price and timer tags over the town's closed land: each follows its territory's
// point on the screen, and all of them stay readable at any zoom and screen shape. A tag
// whose point is on screen is kept wholly inside the screen below the top bar and clear of
// the corner buttons under it, and tags that would overlap are pushed apart. A tag never
// goes behind the bar: one whose point has left by the top fades out where it stands.
#include <cstdint>
#include <vector>

#include "engine/render/scene_views.h"
#include "engine/scene/fwd.h"

namespace hv {

class LandTags : public eng::Component {
 public:
  // Each territory's tag: a direct child of its own canvas, anchored bottom-left.
  std::vector<eng::ObjRef> tags;
  // Each tag's point, from the world position of its canvas's parent (the territory).
  std::vector<glm::vec3> offsets;
  // What a tag covers about its point, in its canvas's units (the button and its lock).
  glm::vec2 tag_min{-160, -65}, tag_max{160, 122};
  // Room kept between two tags and between a tag and the screen's edges, in the same units.
  float gap = 12;
  eng::ObjRef bar;  // the top bar: tags stay below it
  // The buttons under the bar (its corner openers) that a tag keeps clear of.
  std::vector<eng::ObjRef> clear_of;

  void on_late_step() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<LandTags>& t);

 private:
  // Where the top bar's lower edge will stand, window pixels from the top.
  float bar_bottom() const;
  eng::Ref<eng::CameraView> camera_;
  // What the last placement was computed from, so a still town costs one comparison.
  std::vector<float> last_;
};

}  // namespace hv
