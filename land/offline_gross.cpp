#include "land/offline_gross.h"

#include "core/coin_flight.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/pop_up_tween.h"
#include "core/shown_text.h"
#include "core/time_stamp.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/widgets.h"
#include "land/clock_text.h"
#include "town/house_controller.h"

namespace hv {

namespace {
void put(const eng::Ref<eng::Text>& r, const std::string& v) {
  if (eng::Text* t = r.get(); t && t->text != v) t->set(v);
}
HouseController* house_of(const eng::ObjRef& r) {
  eng::Object* o = r.get();
  return o ? o->get<HouseController>() : nullptr;
}
}  // namespace

// Checked and filled as it appears: the first frame of the window already says it.
void OfflineGross::on_enable() {
  CheckOffline();
  texts_shown_ = 0;
  show_texts();
}

void OfflineGross::on_start() {
  CheckOffline();
}

void OfflineGross::CheckOffline() {
  // The offer is made once per run.
  if (checked_) return;
  checked_ = true;
  paid_seconds_ = 0;
  // No stamp, or one that cannot be read back: no time away. A stamp in the future (the
  // clock was moved back) gives a span of zero, never a negative offer.
  if (auto away = time_since_last_session()) {
    away_[0] = away->hours;
    away_[1] = away->minutes;
    away_[2] = away->seconds;
    if (away->hours >= 3) {
      hour = 3;
      min = 0;
      sec = 0;
      paid_seconds_ = kMaxPaidSeconds;
    } else {
      hour = away->hours;
      min = away->minutes;
      sec = away->seconds;
      paid_seconds_ = hour * 3600 + min * 60 + sec;
    }
    put(t_timer,
        "0" + std::to_string(hour) + ":" + two_digits(min) + ":" + two_digits(sec) + "/03:00:00");
  }
  for (const eng::ObjRef& r : houses)
    if (const HouseController* hc = house_of(r); hc && hc->house_build)
      cost += hc->revenue_in_sec * static_cast<float>(paid_seconds_);
  cost = cost * 2;
  put(t_gross, format_general(cost));
  // Nothing known of a time away: no sum of 0, no empty timer, no doubling of nothing.
  const bool none = nothing_to_pay();
  for (const eng::ObjRef* r : {&gross_row, &timer_row, &but_x2})
    if (eng::Object* o = r->get()) o->set_active(!none);
  if (none) close_up();
  texts_shown_ = 0;
}

// With nothing to pay, the OK alone, centred, where the sum and the timer stood, and the
// panel shorter from below by as much: no empty band in the middle of the window.
void OfflineGross::close_up() {
  eng::Object* ok = but_ok.get();
  eng::Object* gross = gross_row.get();
  eng::Object* timer = timer_row.get();
  eng::Object* panel = pop_up_image.get();
  if (!ok || !gross || !timer || !panel) return;
  glm::vec3 p = ok->local_position();
  const float rise = (gross->local_position().y + timer->local_position().y) * 0.5f - p.y;
  ok->set_local_position({0, p.y + rise, p.z});
  if (eng::Object* back = panel->find_child("back")) {
    if (auto* rt = back->get<eng::RectTransform>(); rt && rt->size.y > rise) {
      rt->size.y -= rise;
      glm::vec3 b = back->local_position();
      back->set_local_position({b.x, b.y + rise * 0.5f, b.z});
    }
  }
}

std::string OfflineGross::away_words(const Localisation& loc) const {
  // No stamp, or no time away (the clock was moved back): nothing to say.
  if (away_[0] < 0 || (away_[0] == 0 && away_[1] == 0 && away_[2] == 0)) return {};
  auto word = [&](const char* key) {
    const std::string* s = loc.curr_text(key);
    return s ? *s : std::string();
  };
  std::string t = word("offline_away");
  if (away_[0] > 0) t += " " + std::to_string(away_[0]) + " " + word("hours_short");
  if (away_[1] > 0) t += " " + std::to_string(away_[1]) + " " + word("minutes_short");
  if (away_[0] == 0 && away_[1] == 0)
    t += " " + std::to_string(away_[2]) + " " + word("seconds_short");
  return t + " \u00b7 " + word("offline_limit");
}

void OfflineGross::on_frame() {
  if (texts_shown_ != Localisation::texts_changes()) show_texts();
}

void OfflineGross::show_texts() {
  const Localisation* loc = game_component<Localisation>();
  if (!loc) return;
  const bool none = nothing_to_pay();
  put(t_head_1, loc->curr_offline_gross_head_1);
  put(t_head_2, none ? loc->curr_offline_none_head : loc->curr_offline_gross_head_2);
  put(t_desc, none ? loc->curr_offline_none_desc : loc->curr_offline_gross_desc);
  put(t_x2, loc->curr_offline_gross_x2);
  put(t_away, away_words(*loc));
  texts_shown_ = Localisation::texts_changes();
}

void OfflineGross::But_Ok() {
  pay(cost);
}

void OfflineGross::But_X2() {
  pay(2 * cost);
}

void OfflineGross::pay(float amount) {
  // A second press while the window slides away would pay the offer twice.
  if (taken_) return;
  taken_ = true;
  CheckOffline();  // a press before the window ever started still pays the right sum
  GameController::money += amount;
  fly_coins_from(t_gross.object(), amount);
  for (const eng::ObjRef& r : houses) {
    HouseController* hc = house_of(r);
    if (!hc || !hc->house_build) continue;
    hc->revenue = 0;
    hc->curr_revenue = 0;
    if (eng::Text* t = hc->t_revenue.get()) t->set("0");
  }
  if (PopUpTween* tw = game_component<PopUpTween>())
    tw->PopUp_Closed(pop_up_image.get(), pop_up_fade.get(), popUp.get());
  else
    show(popUp, false);
}

void OfflineGross::describe(eng::TypeBuilder<OfflineGross>& t) {
  using O = OfflineGross;
  t.field("popUp", &O::popUp)
      .field("pop_up_fade", &O::pop_up_fade)
      .field("pop_up_image", &O::pop_up_image)
      .field("t_timer", &O::t_timer)
      .field("t_gross", &O::t_gross)
      .field("t_head_1", &O::t_head_1)
      .field("t_head_2", &O::t_head_2)
      .field("t_desc", &O::t_desc)
      .field("t_x2", &O::t_x2)
      .field("t_away", &O::t_away)
      .field("gross_row", &O::gross_row)
      .field("timer_row", &O::timer_row)
      .field("but_ok", &O::but_ok)
      .field("but_x2", &O::but_x2)
      .field("cost", &O::cost)
      .field("houses", &O::houses)
      .field("sec", &O::sec)
      .field("min", &O::min)
      .field("hour", &O::hour)
      .op("CheckOffline", &O::CheckOffline)
      .op("But_Ok", &O::But_Ok)
      .op("But_X2", &O::But_X2);
}
ENG_COMPONENT(OfflineGross);

}  // namespace hv
