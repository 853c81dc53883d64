#pragma once
// A burst of confetti over a window: paper bits and a few stars that fly up, tumble and
// fall, fading as they go. It bursts each time its object is shown, on real time.
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class Confetti : public eng::Component {
 public:
  int count = 36;
  float seconds = 2.2f;
  std::vector<glm::vec4> colors{{1.0f, 0.76f, 0.03f, 1},
                                {0.3f, 0.69f, 0.31f, 1},
                                {0.12f, 0.53f, 0.9f, 1},
                                {0.91f, 0.12f, 0.39f, 1},
                                {1, 1, 1, 1}};
  std::string star_sprite = "star";

  void burst();
  int pieces_flying() const;
  void on_enable() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<Confetti>& t);

 private:
  struct Piece {
    eng::ObjRef o;
    glm::vec2 pos{0}, vel{0};
    float angle = 0, spin = 0, t = 0, life = 0;
  };
  std::vector<Piece> pieces_;
  uint32_t seed_ = 1;
  bool pending_ = false;
};

}  // namespace hv
