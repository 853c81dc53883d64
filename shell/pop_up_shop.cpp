/*
 * Runs the shop window: one of three pages is shown at a time, its tab button slides out, and the
 * wallet and labels are brought up to date on each frame. Page and tab move together, because a
 * tab press calls show_page and slide_tabs with the same page. OpenShop ends on the special page,
 * so a caller who wants another one must press that tab after it, not before. The two video
 * buttons only ask for an advert; no money or rubies are added here.
 */
#include "shell/pop_up_shop.h"

#include <cmath>

#include "core/ads_controller.h"
#include "core/coin_flight.h"
#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/reach.h"
#include "core/shown_text.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "shell/end_to_end.h"

namespace hv {
namespace {

// refresh calls this on every frame, so a text is set only when its string differs; a missing text
// is passed over.
void set_text(const eng::Ref<eng::Text>& r, const std::string& s) {
  if (eng::Text* t = r.get(); t && t->text != s) t->set(s);
}

// The placement is stored before the video is asked for, so it is already there when Play_Reward
// runs. Without an AdsController nothing happens beyond storing it.
void ask_video(const char* placement) {
  eng::prefs().set_string("ads_placement", placement);
  if (AdsController* ads = game_component<AdsController>()) ads->Play_Reward();
}
}  // namespace

bool PopUpShop::is_open() const {
  eng::Object* o = gl_canvas.get();
  return o && o->active_in_hierarchy();
}

void PopUpShop::on_start() {
  show_page(Page::Special);
}

void PopUpShop::on_frame() {
  refresh();
}

void PopUpShop::refresh() {
  set_text(t_money, format_whole(shown_wallet(Currency::money)));
  set_text(t_ruby, format_whole(shown_wallet(Currency::ruby)));
  if (const Localisation* loc = game_component<Localisation>()) {
    set_text(t_special, loc->curr_special);
    set_text(t_money_name, loc->curr_money);
    set_text(t_cars, loc->curr_cars);
  }
}

void PopUpShop::OpenShop() {
  play_sound("whoosh", 0.6f);
  show(gl_canvas, true);
  slide_tabs(Page::Special, 0.0f);
  But_Special();
  // The texts are right on the first frame the window is drawn.
  refresh();
}

void PopUpShop::ClosedShop() {
  play_sound("whoosh", 0.45f, 0.85f);
  show(gl_canvas, false);
}

void PopUpShop::show_page(Page p) {
  show(special, p == Page::Special);
  show(money, p == Page::Money);
  show(cars, p == Page::Cars);
}

// Only x differs between a chosen and an unchosen tab; y and z are read from where the tab stands
// now. For the money page the money tab heads for 120 and the other two for 60.
void PopUpShop::slide_tabs(Page p, float seconds) {
  const std::pair<Page, const eng::Ref<eng::Image>*> tabs[] = {
      {Page::Special, &special_but}, {Page::Money, &money_but}, {Page::Cars, &cars_but}};
  for (const auto& [page, ref] : tabs) {
    eng::Object* o = ref->object();
    if (!o) continue;
    // The newest switch decides where a tab ends, even mid-slide.
    world().tweens().clear_for(o->id());
    glm::vec3 to = o->world_position();
    to.x = page == p ? kTabChosenX : kTabOtherX;
    eng::tween_position(*o, to, seconds);
  }
}

void PopUpShop::But_Special() {
  show_page(Page::Special);
  // Only the shop's own motions stop: a window closing elsewhere must still reach its end.
  world().tweens().clear_under(object().id());
  slide_tabs(Page::Special, but_tween_speed);
}

void PopUpShop::But_Money() {
  show_page(Page::Money);
  slide_tabs(Page::Money, but_tween_speed);
}

void PopUpShop::But_Cars() {
  show_page(Page::Cars);
  slide_tabs(Page::Cars, but_tween_speed);
}

void PopUpShop::But_Money_Ads() {
  ask_video("10_money");
}
void PopUpShop::But_Ruby_Ads() {
  ask_video("10_ruby");
}

// In the garage there is nowhere to go, so the window just closes. Elsewhere the bar's
// But_Change_Car takes over, and without a bar the window closes, so the press still has an
// effect.
void PopUpShop::But_Garage() {
  if (world().scene_name() == "Garage") {
    ClosedShop();
    return;
  }
  if (auto* bar = reach<EndToEnd>("UI_end_to_end"))
    bar->But_Change_Car();
  else
    ClosedShop();
}

void PopUpShop::describe(eng::TypeBuilder<PopUpShop>& t) {
  t.field("gl_canvas", &PopUpShop::gl_canvas)
      .field("special", &PopUpShop::special)
      .field("money", &PopUpShop::money)
      .field("cars", &PopUpShop::cars)
      .field("special_but", &PopUpShop::special_but)
      .field("money_but", &PopUpShop::money_but)
      .field("cars_but", &PopUpShop::cars_but)
      .field("but_tween_speed", &PopUpShop::but_tween_speed)
      .field("t_money", &PopUpShop::t_money)
      .field("t_ruby", &PopUpShop::t_ruby)
      .field("t_special", &PopUpShop::t_special)
      .field("t_money_name", &PopUpShop::t_money_name)
      .field("t_cars", &PopUpShop::t_cars)
      .op("OpenShop", &PopUpShop::OpenShop)
      .op("ClosedShop", &PopUpShop::ClosedShop)
      .op("But_Special", &PopUpShop::But_Special)
      .op("But_Money", &PopUpShop::But_Money)
      .op("But_Cars", &PopUpShop::But_Cars)
      .op("But_Money_Ads", &PopUpShop::But_Money_Ads)
      .op("But_Ruby_Ads", &PopUpShop::But_Ruby_Ads)
      .op("But_Garage", &PopUpShop::But_Garage);
}
ENG_COMPONENT(PopUpShop);

}  // namespace hv
