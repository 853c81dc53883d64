/*
 * Plays the sting as the popup opens, then keeps its reward line and OK button up to date.
 * on_enable forgets the last count and runs on_frame at once; later frames rewrite the text just
 * when the count or the language has changed.
 */
#include "road/run_result_show.h"

#include <algorithm>

#include "core/cargo_controller.h"
#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void RunResultShow::on_enable() {
  play_sting(won ? "success" : "failure");
  // The count is clamped to zero or more, so -1 matches none and forces a rewrite.
  shown_count_ = -1;
  on_frame();  // the popup's first frame already says it
}

void RunResultShow::on_frame() {
  if (eng::Object* ok = but_ok.get()) {
    // Read once, before the button is first moved: a later reading could take the centred 0 for
    // its place beside the bonus.
    if (!has_ok_x_) {
      ok_x_ = ok->local_position().x;
      has_ok_x_ = true;
    }
    const eng::Object* bonus = but_bonus.get();
    glm::vec3 p = ok->local_position();
    p.x = bonus && bonus->active_self() ? ok_x_ : 0.0f;
    ok->set_local_position(p);
  }
  eng::Text* t = t_reward.get();
  if (!won || !t) return;
  // Crates lost after the finish and a watched bonus both change what the house gets.
  const int count = std::max(CargoController::curr_res_count, 0);
  if (count == shown_count_ && shown_lang_ == Localisation::lang) return;
  shown_count_ = count;
  shown_lang_ = Localisation::lang;
  std::string words;
  if (const Localisation* loc = game_component<Localisation>())
    if (const std::string* s = loc->curr_text("win_reward")) words = " " + *s;
  t->set("+" + std::to_string(count) + words);
}

void RunResultShow::describe(eng::TypeBuilder<RunResultShow>& t) {
  t.field("won", &RunResultShow::won)
      .field("t_reward", &RunResultShow::t_reward)
      .field("but_ok", &RunResultShow::but_ok)
      .field("but_bonus", &RunResultShow::but_bonus);
}
ENG_COMPONENT(RunResultShow);

}  // namespace hv
