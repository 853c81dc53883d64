/*
 * Runs the title screen from entry to hand-over. Start_Intro places the pieces off their marks and
 * slides them in; But_Play slides them out and arranges two calls to hand_over, one from the fade
 * and one from a timer. The flag handed_over_ lets the first call through and stops the second.
 * The stored tutorial keys then decide between starting the tutorial and opening the offline
 * income window, after which the object is switched off.
 */
#include "shell/intro_controller.h"

#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/pop_up_tween.h"
#include "core/shown_text.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "land/offline_gross.h"
#include "shell/tutorial_controller.h"

namespace hv {
namespace {
// An unknown name falls back to QuadOut, so a misspelt setting still moves the pieces; check_data
// is where it gets reported.
eng::Ease curve_named(const std::string& name) {
  return eng::ease_from_name(name).value_or(eng::Ease::QuadOut);
}

// The scene's offline income window, shown or not.
const OfflineGross* offline_window() {
  std::vector<OfflineGross*> found;
  for (eng::Object* r : eng::world().roots()) {
    // The search ends at the first root that yields a window, so with several in the scene the
    // order of the roots decides.
    r->get_all_in_children(found, true);
    if (!found.empty()) return found.front();
  }
  return nullptr;
}
}  // namespace

void IntroController::slide(const eng::ObjRef& piece, const glm::vec3& to, float seconds,
                            eng::Ease curve) {
  if (eng::Object* o = piece.get()) eng::tween_local_position(*o, to, seconds, curve);
}

void IntroController::Start_Intro() {
  // Cleared first, or a second showing would end with hand_over returning early and the screen
  // left up.
  handed_over_ = false;
  if (eng::Text* t = t_play.get())
    if (const Localisation* loc = game_component<Localisation>()) t->set(loc->curr_play_for_start);
  show(intro, true);
  show(but_play, true);
  eng::Image* overlay = fade.get();
  if (overlay) eng::tween_alpha(*overlay, 0.0f, 0.0f);
  // The pieces are set to their hidden places before the slides begin, so a replay starts from
  // there too. Hidden and shown places share their x, so the motion is purely vertical: the title
  // drops from 450 to about 31.8, and the button rises from -350 to -140.6.
  if (eng::Object* o = img_title.get()) o->set_local_position(kTitleHidden);
  if (eng::Object* o = img_truck.get()) o->set_local_position(kTruckHidden);
  if (eng::Object* o = img_play.get()) o->set_local_position(kPlayHidden);
  const eng::Ease in = curve_named(ease_enter);
  slide(img_title, kTitleShown, kEnterSeconds, in);
  slide(img_truck, kTruckShown, kEnterSeconds, in);
  slide(img_play, kPlayShown, kEnterSeconds, in);
  if (overlay) eng::tween_alpha(*overlay, kFadeShown, kEnterSeconds);
}

bool IntroController::showing() const {
  const eng::Object* screen = intro.get();
  return !handed_over_ && is_live() && screen && screen->active_in_hierarchy();
}

void IntroController::But_Play() {
  // Hidden at once: the exit runs one hand-over, however often the button is hit.
  show(but_play, false);
  const eng::Ease out = curve_named(ease_exit);
  slide(img_title, kTitleHidden, kExitSeconds, out);
  slide(img_truck, kTruckHidden, kExitSeconds, out);
  slide(img_play, kPlayHidden, kExitSeconds, out);
  // The callbacks hold a Ref rather than a bare this, because they run about a second later and
  // the component may be gone by then; get() is checked at that moment.
  eng::Ref<IntroController> self(this);
  auto done = [self] {
    if (IntroController* c = self.get()) c->hand_over();
  };
  if (eng::Image* overlay = fade.get())
    eng::tween_alpha(*overlay, 0.0f, kExitSeconds).on_complete(done);
  // Also when there is no overlay, or a global clear of the tweens took its completion:
  // the intro never stays over the game.
  start_sequence([](auto done) -> eng::Sequence {
    // The timer fires at 1.0 + 0.1 = 1.1 seconds, just behind the fade, so normally the fade hands
    // over first. The callback comes in as a parameter, not a capture: a coroutine copies its
    // parameters into its own frame, while captures would die with the temporary lambda at the end
    // of the statement.
    co_await eng::wait_seconds(kExitSeconds + 0.1f);
    done();
  }(done));
}

void IntroController::hand_over() {
  if (handed_over_) return;
  handed_over_ = true;
  eng::PrefStore& p = eng::prefs();
  eng::Object* tutorial = tutorial_obj.get();
  if (!tutorial) tutorial = world().find("Tutorial");
  auto start_tutorial = [tutorial] {
    if (auto* t = tutorial ? tutorial->get<TutorialController>() : nullptr)
      t->Tutorial_Start();
    else
      eng::log_unreached("Intro", "TutorialController", tutorial ? tutorial->name() : "Tutorial");
  };
  // A stage stored with another type reads as absent, as every reader of the key sees it.
  if (!p.has("tutorial_stage", eng::PrefType::Int)) {
    // Storing stage 0 marks the player as known. On the next start the key exists, so
    // tutorial_complite decides: 1 opens the income window, anything else starts the tutorial
    // again.
    p.set_int("tutorial_stage", 0);
    start_tutorial();
  } else if (p.get_int("tutorial_complite") == 1) {
    open_offline_gross();
  } else {
    start_tutorial();
  }
  object().set_active(false);
}

// Each part is looked up separately, so a scene may wire the window alone. The fallback to the
// scene's own parts applies only when the window itself is unset. With no window at all it just
// logs, and hand_over still switches the intro off.
void IntroController::open_offline_gross() {
  eng::Object* window = popUp_offline_gross.get();
  eng::Object* panel = popUp_offline_gross_image.get();
  eng::Object* overlay = popUp_offline_gross_fade.object();
  if (!window) {
    // Not wired in this scene: take the scene's own offline window and its parts.
    if (const OfflineGross* g = offline_window()) {
      window = g->popUp.get();
      if (!window) window = &g->object();
      if (!panel) panel = g->pop_up_image.get();
      if (!overlay) overlay = g->pop_up_fade.object();
    }
  }
  if (!window) {
    eng::log("Intro: no offline income window in this scene");
    return;
  }
  window->set_active(true);
  if (panel) panel->set_active(true);
  if (overlay) overlay->set_active(true);
  if (PopUpTween* tween = game_component<PopUpTween>()) tween->PopUp_Open(panel, overlay);
}

void IntroController::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  // Each setting is paired with a pointer to its string, so the reported name matches the field
  // registered in describe.
  for (const auto& [name, value] :
       {std::pair{"ease_enter", &ease_enter}, {"ease_exit", &ease_exit}})
    if (!eng::ease_from_name(*value))
      problems.emplace_back(name, "\"" + *value + "\" is not an easing curve");
}

void IntroController::describe(eng::TypeBuilder<IntroController>& t) {
  t.field("intro", &IntroController::intro)
      .field("fade", &IntroController::fade)
      .field("img_title", &IntroController::img_title)
      .field("img_truck", &IntroController::img_truck)
      .field("img_play", &IntroController::img_play)
      .field("but_play", &IntroController::but_play)
      .field("t_play", &IntroController::t_play)
      .field("ease_enter", &IntroController::ease_enter)
      .field("ease_exit", &IntroController::ease_exit)
      .field("popUp_offline_gross", &IntroController::popUp_offline_gross)
      .field("popUp_offline_gross_image", &IntroController::popUp_offline_gross_image)
      .field("popUp_offline_gross_fade", &IntroController::popUp_offline_gross_fade)
      .field("tutorial_obj", &IntroController::tutorial_obj)
      .op("Start_Intro", &IntroController::Start_Intro)
      .op("But_Play", &IntroController::But_Play);
}
ENG_COMPONENT(IntroController);

}  // namespace hv
