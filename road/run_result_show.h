#pragma once
// How a run's end feels: the win popup sounds its sting, bursts its confetti and says what
// the house gets; the lose popup sounds its own sting. Sits on the popup's object and acts
// each time the popup is shown.
#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class RunResultShow : public eng::Component {
 public:
  bool won = true;
  eng::Ref<eng::Text> t_reward;  // "+7 crates for the house"; follows the count while shown
  // With the bonus offer hidden (nothing was lost), the OK stands alone in the middle.
  eng::ObjRef but_ok;
  eng::ObjRef but_bonus;

  void on_enable() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<RunResultShow>& t);

 private:
  int shown_count_ = -1;
  std::string shown_lang_;
  float ok_x_ = 0;  // where the scene puts the OK, beside the bonus
  bool has_ok_x_ = false;
};

}  // namespace hv
