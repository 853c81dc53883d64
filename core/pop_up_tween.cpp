#include "core/pop_up_tween.h"

#include "core/game_audio.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {

void PopUpTween::PopUp_Open(eng::Object* gm, eng::Image* fade) {
  play_sound("whoosh", 0.6f);
  if (gm) gm->set_local_position({0, kHiddenY, 0});
  // A zero-length fade lands at once, so the fade-in below starts from transparent.
  if (fade) eng::tween_alpha(*fade, 0.0f, 0.0f);
  if (gm) eng::tween_local_position(*gm, {0, 0, 0}, kDuration, eng::Ease::ExpoInOut);
  if (fade) eng::tween_alpha(*fade, kShownAlpha, kDuration);
}

void PopUpTween::PopUp_Closed(eng::Object* gm, eng::Image* fade, eng::Object* canv) {
  play_sound("whoosh", 0.45f, 0.85f);
  eng::ObjRef container(canv);
  auto hide = [container] { PopUpInActive(container); };
  eng::TweenHandle slide;
  if (gm) slide = eng::tween_local_position(*gm, {0, kHiddenY, 0}, kDuration, eng::Ease::ExpoInOut);
  // The container goes when the overlay is faded out; with no overlay, when the slide ends.
  if (fade)
    eng::tween_alpha(*fade, 0.0f, kDuration).on_complete(hide);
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
