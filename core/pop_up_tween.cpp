#include "core/pop_up_tween.h"

#include "core/game_audio.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

namespace {
// A window is known by its overlay (the house window's two faces share one), or by its
// panel when it has none. Its newest motion decides: a closing still running would hide
// a window opened again, so each motion first stops the window's earlier ones, and only
// those (another window may be sliding the same panel aside).
eng::ObjectId window_of(eng::Object* gm, eng::Image* fade) {
  if (fade) return fade->object().id();
  return gm ? gm->id() : eng::ObjectId{};
}
}  // namespace

void PopUpTween::PopUp_Open(eng::Object* gm, eng::Image* fade) {
  play_sound("whoosh", 0.6f);
  eng::ObjectId win = window_of(gm, fade);
  eng::world().tweens().clear_owned_by(win);
  if (gm) gm->set_local_position({0, kHiddenY, 0});
  // A zero-length fade lands at once, so the fade-in below starts from transparent.
  if (fade) eng::tween_alpha(*fade, 0.0f, 0.0f).owned_by(win);
  if (gm) eng::tween_local_position(*gm, {0, 0, 0}, kDuration, eng::Ease::ExpoInOut).owned_by(win);
  if (fade) eng::tween_alpha(*fade, kShownAlpha, kDuration).owned_by(win);
}

void PopUpTween::PopUp_Closed(eng::Object* gm, eng::Image* fade, eng::Object* canv) {
  play_sound("whoosh", 0.45f, 0.85f);
  eng::ObjectId win = window_of(gm, fade);
  // Two faces closed in one go (the house window) both slide away; the last fade hides.
  eng::Tweens& tweens = eng::world().tweens();
  if (gm) tweens.clear_owned_by(win, gm->id());
  if (fade) tweens.clear_owned_by(win, fade->object().id());
  eng::ObjRef container(canv);
  auto hide = [container] { PopUpInActive(container); };
  eng::TweenHandle slide;
  if (gm)
    slide = eng::tween_local_position(*gm, {0, kHiddenY, 0}, kDuration, eng::Ease::ExpoInOut)
                .owned_by(win);
  // The container goes when the overlay is faded out; with no overlay, when the slide ends.
  if (fade)
    eng::tween_alpha(*fade, 0.0f, kDuration).on_complete(hide).owned_by(win);
  else if (gm)
    slide.on_complete(hide);
  else
    hide();
}

void PopUpTween::PopUp_Open(eng::Object* gm, eng::Object* fade) {
  PopUp_Open(gm, fade ? fade->get<eng::Image>() : nullptr);
}

void PopUpTween::PopUp_Closed(eng::Object* gm, eng::Object* fade, eng::Object* canv) {
  PopUp_Closed(gm, fade ? fade->get<eng::Image>() : nullptr, canv);
}

void PopUpTween::PopUpInActive(eng::ObjRef gm) {
  if (eng::Object* o = gm.get()) o->set_active(false);
}

void PopUpTween::op_open(eng::ObjRef gm, eng::ObjRef fade) {
  PopUp_Open(gm.get(), fade.get());
}

void PopUpTween::op_closed(eng::ObjRef gm, eng::ObjRef fade, eng::ObjRef canv) {
  PopUp_Closed(gm.get(), fade.get(), canv.get());
}

void PopUpTween::describe(eng::TypeBuilder<PopUpTween>& t) {
  t.op("PopUp_Open", &PopUpTween::op_open).op("PopUp_Closed", &PopUpTween::op_closed);
}
ENG_COMPONENT(PopUpTween);

}  // namespace hv
