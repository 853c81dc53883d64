/*
 * Sells a closed piece of land and runs its clearing countdown until it opens. on_start loads the
 * record, takes the time away off the clock and picks what is shown. But_Buy charges money and
 * starts TimerMinus, which ticks once a second. Buying ends the clearing, reached from the last
 * tick, from a load after a long absence, or from But_Reward for rubies. The time left sits in h,
 * m and s, while time_now counts seconds up towards time_start for the progress bar.
 */
#include "land/territory_controller.h"

#include <algorithm>

#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/pop_up_tween.h"
#include "core/ports.h"
#include "core/shown_text.h"
#include "core/time_stamp.h"
#include "engine/platform/log.h"
#include "engine/platform/numbers.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "land/clock_text.h"
#include "land/territory_clear_controller.h"

namespace hv {

namespace {
void set_text(const eng::Ref<eng::Text>& r, std::string v) {
  if (eng::Text* t = r.get()) t->set(std::move(v));
}
void save_wallet() {
  if (GameController* gc = game_component<GameController>())
    gc->Save();
  else
    GameController().Save();  // the wallet is class-wide: no object needed to store it
}
// Looks the popup's filler up by object name on each call. The result is null when the scene has
// no such object or component, so callers check it.
TerritoryClearController* clear_controller() {
  eng::Object* sc = eng::world().find("SceneController");
  return sc ? sc->get<TerritoryClearController>() : nullptr;
}
}  // namespace

// Puts the territory's number into the key: territory 3 uses "territory_3buyed" and "h3". Two
// territories with one number would share a record, and a changed number leaves the old record
// behind.
std::string TerritoryController::key(std::string_view before, std::string_view after) const {
  return std::string(before) + std::to_string(territory_id) + std::string(after);
}

// ---- the record ---------------------------------------------------------------------

void TerritoryController::Save() {
  // The clock and the stamp must be written together. Ticks are not saved one by one: the next
  // load subtracts the time since this stamp from the clock stored beside it, which covers play
  // and absence alike.
  eng::PrefStore& p = eng::prefs();
  p.set_int(key("territory_", "buyed"), buyed ? 1 : 0);
  p.set_int(key("h"), h);
  p.set_int(key("m"), m);
  p.set_int(key("s"), s);
  p.set_float(key("time_now"), time_now);
  p.set_float(key("time_start"), time_start);
  p.set_int(key("territory", "active"), timer_active ? 1 : 0);
  write_time_stamp(key("territory", "LastSession"));
}

void TerritoryController::Load() {
  eng::PrefStore& p = eng::prefs();
  // A value stored with another type counts as absent: the scene's value stands.
  if (p.has(key("territory_", "buyed"), eng::PrefType::Int))
    buyed = p.get_int(key("territory_", "buyed")) == 1;
  // Save writes these five values together, so the presence of h stands for all of them.
  if (p.has(key("h"), eng::PrefType::Int)) {
    h = p.get_int(key("h"));
    m = p.get_int(key("m"));
    s = p.get_int(key("s"));
    time_now = p.get_float(key("time_now"));
    time_start = p.get_float(key("time_start"));
  }
  // The whole time away comes off the clock (days too), borrowing between hours, minutes
  // and seconds; the clearing done grows with it. A stamp in the future counts as no time
  // away, a broken one as none.
  if (auto away = time_since_stamp(key("territory", "LastSession")); away && !buyed) {
    // With 1:30:00 left and 2000 seconds gone, 5400 - 2000 = 3400, which becomes 0:56:40. Progress
    // stops at time_start however long the absence was. Exactly 0 left is not finished yet: the
    // next tick ends it, as in TimerMinus.
    const int64_t gone = static_cast<int64_t>(away->total_seconds);
    const int64_t left = int64_t{h} * 3600 + int64_t{m} * 60 + s - gone;
    time_now = std::min(time_now + static_cast<float>(gone), std::max(time_start, time_now));
    if (left < 0) {
      Buying();
      Save();
    } else {
      h = static_cast<int32_t>(left / 3600);
      m = static_cast<int32_t>(left / 60 % 60);
      s = static_cast<int32_t>(left % 60);
    }
  }
  // This comes last because TimerStart saves a new stamp, which would wipe out the time away if it
  // had not been subtracted yet. A clearing that ended just above has already stored 0 here, so it
  // does not restart.
  if (p.get_int(key("territory", "active")) == 1) TimerStart();
}

// ---- start-up -----------------------------------------------------------------------

void TerritoryController::on_start() {
  // Loading comes first, since it can finish the clearing or restart the timer, and the choice of
  // buttons below depends on both flags.
  Load();
  if (buyed) {
    show_houses(true);
    show(but_buy, false);
    show(but_skip, false);
    show(decor, false);
  } else {
    show_houses(false);
    show(decor, true);
    if (timer_active) {
      show(but_skip, true);
      show(but_buy, false);
    } else {
      // The buy button stays hidden while the tutorial is not stored as done.
      show(but_buy, eng::prefs().get_int("tutorial_complite") != 0);
      show(but_skip, false);
    }
  }
  set_text(t_price, format_general(price));
}

void TerritoryController::on_frame() {
  if (timer_active) set_text(t_time, clock_text(h, m, s));
}

void TerritoryController::show_houses(bool on) {
  for (const eng::ObjRef& r : houses) show(r, on);
}

// ---- purchase and clearing ----------------------------------------------------------

void TerritoryController::But_Buy() {
  // A second purchase of land already bought would charge for nothing and double the ticks.
  if (buyed || timer_active) {
    eng::log("Территория " + std::to_string(territory_id) + " is already bought");
    return;
  }
  // Having exactly the price is enough; with less, the shop's money page opens and nothing is
  // charged or changed.
  if (price <= GameController::money) {
    GameController::money -= price;
    play_sound("buy");
    save_wallet();
    show(but_buy, false);
    show(but_skip, true);
    // The clearing time minus one second, as hours, minutes and seconds.
    if (time > 60) {
      int32_t hh = eng::whole_of<int32_t>(time / 60);
      int32_t r = eng::whole_of<int32_t>(time - 60.0f * static_cast<float>(hh));
      if (r >= 1) {
        h = hh;
        m = r - 1;
      } else {
        h = hh - 1;
        m = 59;
      }
    } else {
      h = 0;
      m = eng::whole_of<int32_t>(time - 1);
    }
    s = 59;
    time_start = time * 60;
    time_now = 0;
    // The new run number makes an older tick loop stop at its next wake-up, so two loops never
    // count the same clock down.
    start_sequence(TimerMinus(++tick_run_));
    timer_active = true;
    Save();
    But_PopUp_Open();
  } else {
    shell_screens().open_shop_money_page();
  }
}

// Resumes a clearing from the loaded clock, charging nothing and leaving h, m, s and the progress
// as they are.
void TerritoryController::TimerStart() {
  show(but_buy, false);
  show(but_skip, true);
  start_sequence(TimerMinus(++tick_run_));
  timer_active = true;
  Save();
}

eng::Sequence TerritoryController::TimerMinus(uint32_t run) {
  for (;;) {
    co_await eng::wait_seconds(1.0f);
    // The check follows the wait, so timer_active may be set just after the sequence is started.
    // It also ends the loop once Buying has cleared the flag.
    if (run != tick_run_ || !timer_active) co_return;
    s -= 1;
    time_now += 1;
    // Borrows downwards: 1:00:00 becomes 0:59:59. From 0:00:00 the hours drop to -1, and that tick
    // opens the land, so 120 minutes take 7200 ticks, the same as time_start.
    if (s < 0) {
      m -= 1;
      s = 59;
    }
    if (m < 0) {
      if (h < 0) {
        Buying();
        co_return;
      }
      h -= 1;
      m = 59;
      s = 59;
      if (h < 0) {
        Buying();
        co_return;
      }
    } else if (h < 0) {
      Buying();
      co_return;
    }
  }
}

// Both flags change before the popup is closed, because But_Ok saves too and must store the land
// as bought with no timer running.
void TerritoryController::Buying() {
  buyed = true;
  // Open land has no clearing left: no tick, and no timer restarted at the next load.
  timer_active = false;
  show_houses(true);
  show(but_buy, false);
  show(but_skip, false);
  show(decor, false);
  if (popUp_open) But_Ok();
  Save();
}

// ---- the popup ----------------------------------------------------------------------

void TerritoryController::But_PopUp_Open() {
  show(territory_pop_up, true);
  popUp_open = true;
  if (TerritoryClearController* cc = clear_controller()) {
    cc->active_territory = eng::ObjRef(&object());
    cc->popUpOpen = true;
  }
  // The shared buttons answer to this territory only, however the last one left them.
  eng::ObjRef self(&object());
  // The listeners keep an object reference and look the component up at each press, so a press
  // does nothing once the reference no longer resolves.
  auto mine = [self]() -> TerritoryController* {
    eng::Object* o = self.get();
    return o ? o->get<TerritoryController>() : nullptr;
  };
  if (eng::Button* b = but_ok.get()) {
    b->remove_all_listeners();
    b->add_listener([mine] {
      if (TerritoryController* t = mine()) t->But_Ok();
    });
  }
  if (eng::Button* b = but_reward.get()) {
    b->remove_all_listeners();
    b->add_listener([mine] {
      if (TerritoryController* t = mine()) t->But_Reward();
    });
  }
  if (PopUpTween* tw = game_component<PopUpTween>())
    tw->PopUp_Open(ui_buy_plant_from_anim.get(), ui_fade_buy_plant_popup.get());
  set_text(t_ruby_price, std::to_string(ruby_price));
}

// Closes the popup without touching the clearing: timer_active and the tick loop stay as they are.
// Removing the listeners keeps the shared buttons from calling this territory while the window
// slides away.
void TerritoryController::But_Ok() {
  if (TerritoryClearController* cc = clear_controller()) cc->popUpOpen = false;
  popUp_open = false;
  if (eng::Button* b = but_ok.get()) b->remove_all_listeners();
  if (eng::Button* b = but_reward.get()) b->remove_all_listeners();
  if (PopUpTween* tw = game_component<PopUpTween>())
    tw->PopUp_Closed(ui_buy_plant_from_anim.get(), ui_fade_buy_plant_popup.get(),
                     territory_pop_up.get());
  else
    show(territory_pop_up, false);
  Save();
}

// Finishes the clearing at once for rubies. With too few, the press changes nothing. Buying also
// closes the popup if it is open.
void TerritoryController::But_Reward() {
  if (GameController::ruby >= static_cast<float>(ruby_price)) {
    GameController::ruby -= static_cast<float>(ruby_price);
    play_sound("buy");
    save_wallet();
    Buying();
    Save();
  }
}

// Reports bad scene values without changing them. The time is in minutes; But_Buy multiplies it by
// 60 to get time_start.
void TerritoryController::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  if (territory_id <= 0) problems.push_back({"territory_id", "a territory needs a number from 1"});
  if (time <= 0) problems.push_back({"time", "a clearing time must be above 0 minutes"});
  if (price < 0) problems.push_back({"price", "a price cannot be below 0"});
  if (ruby_price < 0) problems.push_back({"ruby_price", "a price cannot be below 0"});
}

void TerritoryController::describe(eng::TypeBuilder<TerritoryController>& t) {
  using T = TerritoryController;
  t.field("territory_id", &T::territory_id)
      .field("houses", &T::houses)
      .field("buyed", &T::buyed)
      .field("timer_active", &T::timer_active)
      .field("price", &T::price)
      .field("time", &T::time)
      .field("decor", &T::decor)
      .field("but_buy", &T::but_buy)
      .field("but_skip", &T::but_skip)
      .field("t_price", &T::t_price)
      .field("t_time", &T::t_time)
      .field("ruby_price", &T::ruby_price)
      .field("t_ruby_price", &T::t_ruby_price)
      .field("time_now", &T::time_now)
      .field("time_start", &T::time_start)
      .field("territory_pop_up", &T::territory_pop_up)
      .field("popUp_open", &T::popUp_open)
      .field("h", &T::h)
      .field("m", &T::m)
      .field("s", &T::s)
      .field("but_ok", &T::but_ok)
      .field("but_reward", &T::but_reward)
      .field("ui_buy_plant_from_anim", &T::ui_buy_plant_from_anim)
      .field("ui_fade_buy_plant_popup", &T::ui_fade_buy_plant_popup)
      .op("But_Buy", &T::But_Buy)
      .op("But_PopUp_Open", &T::But_PopUp_Open)
      .op("But_Ok", &T::But_Ok)
      .op("But_Reward", &T::But_Reward);
}
ENG_COMPONENT(TerritoryController);

}  // namespace hv
