/*
 * Runs the garage: browsing the truck catalogue, buying, activating and upgrading trucks, and
 * storing the result in the preferences. The per-truck lists are parallel and share one index,
 * with cars setting the catalogue's length. on_wake fits the lists and keeps a copy of the scene's
 * values, which on_start needs when Load meets stored values it cannot use. After that the button
 * handlers act on curr_car_in_screen, the truck being viewed, while car_active is the truck in
 * use. Changes go through CarChoose, activate_on_screen or upgrade, which refresh the widgets they
 * affect and call Save.
 */
#include "garage/garage_controller.h"

#include <algorithm>
#include <cmath>

#include "core/content.h"
#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/ports.h"
#include "core/resource_catalogue.h"
#include "core/scene_change.h"
#include "core/shown_text.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "garage/garage_camera.h"

namespace hv {
namespace {

// These strings are the stored form of a truck's state as well as the one in memory: Save writes
// them and Load accepts no others, so changing one makes existing saves fall back to the scene's
// state.
const char* const kBlocked = "blocked";
const char* const kFree = "free";
const char* const kActive = "active";
const int kTutorialTruck = 10;

bool known_state(const std::string& s) {
  return s == kBlocked || s == kFree || s == kActive;
}
bool owned(const std::string& s) {
  return s == kFree || s == kActive;
}

// Bounds-checked access to a per-truck list: a negative index or one past the end gives nullptr.
// The pointer refers to the vector's own element, so it must not be kept across a resize.
template <class T>
const T* entry(const std::vector<T>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
}
template <class T>
T* entry(std::vector<T>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
}

void set_text(const eng::Ref<eng::Text>& r, std::string s) {
  if (eng::Text* t = r.get()) t->set(std::move(s));
}
void set_fill(const eng::Ref<eng::Image>& r, float value, float max) {
  eng::Image* img = r.get();
  if (!img) return;
  // A value of 30 with a maximum of 120 fills a quarter of the bar. A positive value over a zero
  // maximum divides to infinity, which the clamp below turns into a full bar; only NaN needs its
  // own test, as clamp would pass it through.
  float f = value / max;
  if (std::isnan(f)) f = 0.0f;  // 0 / 0: an unset maximum shows an empty bar
  img->fill = std::clamp(f, 0.0f, 1.0f);
}

// Types that only show something; every other component of a truck model stays off.
bool shows_only(std::string_view type) {
  // This is a list of what may stay on, so a component type added later is switched off in the
  // garage models until its name is added here.
  return type == "Shape" || type == "Model" || type == "Canvas" || type == "RectTransform" ||
         type == "Image" || type == "Text" || type == "CanvasGroup";
}

// Compares the object's name exactly with the cargo_object of each catalogue resource, so a load
// model that is renamed must be renamed in the catalogue too.
bool is_cargo_model(const std::string& name) {
  for (const ResourceInfo& r : resource_catalogue())
    if (name == r.cargo_object) return true;
  return false;
}

// The turntable shows the road's own truck models as pictures: no body, wheel, collider
// or behaviour of theirs runs here, so nothing falls, drives or reports a crash; the
// truck's display above its cab and the loads of its bed stay hidden.
void still_model(eng::Object& o) {
  // Components are switched off one by one, while a world-space canvas or a load is hidden as a
  // whole object. The recursion goes on below hidden objects as well, so their children are
  // stilled too.
  for (const auto& c : o.components())
    if (!shows_only(c->type_name())) c->set_enabled(false);
  const eng::Canvas* cv = o.get<eng::Canvas>();
  if ((cv && cv->world_space) || is_cargo_model(o.name())) o.set_active(false);
  for (size_t i = 0; i < o.child_count(); ++i)
    if (eng::Object* ch = o.child(i)) still_model(*ch);
}

}  // namespace

// An index outside the catalogue gives an empty string, which equals none of the three states;
// callers then treat the truck as neither locked nor owned. The static string keeps the returned
// reference valid.
const std::string& GarageController::state_of(int i) const {
  static const std::string none;
  const std::string* s = entry(cars_type, i);
  return s ? *s : none;
}

void GarageController::on_wake() {
  // The models wait hidden until the garage has stilled them.
  for (const eng::ObjRef& r : cars)
    if (eng::Object* m = r.get()) still_model(*m);
  // Fitting comes before the copies into scene_, so that the fallback states have one entry per
  // truck and the fallback active truck is a valid index. Load relies on both without checking
  // again.
  fit_lists();
  scene_.car_active = car_active;
  scene_.cars_type = cars_type;
}

void GarageController::fit_lists() {
  // Every per-truck list is read by catalogue index; a short one must not run off.
  size_t n = cars.size();
  // Only cars_type is resized, in either direction, because code below indexes it directly up to
  // truck_count(). New entries start locked. The other lists keep their length, and their short
  // ends are handled by entry() returning nullptr.
  if (cars_type.size() != n) {
    eng::log_problem("GarageController: cars_type has " + std::to_string(cars_type.size()) +
                     " entries for " + std::to_string(n) + " trucks; fitted to the trucks");
    cars_type.resize(n, kBlocked);
  }
  auto warn = [n](const char* name, size_t size, const char* past_its_end) {
    if (size < n)
      eng::log_problem(std::string("GarageController: ") + name + " has " + std::to_string(size) +
                       " entries for " + std::to_string(n) + " trucks; the trucks past its end " +
                       past_its_end);
  };
  warn("cars_price_money", cars_price_money.size(), "cannot be bought for coins");
  warn("cars_price_ruby", cars_price_ruby.size(), "cannot be bought for rubies");
  warn("icons_type", icons_type.size(), "show no lock");
  warn("carrying_upgrade_price", carrying_upgrade_price.size(), "offer no carrying upgrade");
  warn("speed_upgrade_price", speed_upgrade_price.size(), "offer no speed upgrade");
  warn("power_upgrade_price", power_upgrade_price.size(), "offer no power upgrade");
  // With no trucks at all there is no valid index to choose, so car_active is left as it is.
  if (n > 0 && (car_active < 0 || car_active >= static_cast<int>(n))) {
    eng::log_problem("GarageController: car_active " + std::to_string(car_active) +
                     " is no truck of the catalogue; truck 0 is active");
    car_active = 0;
  }
}

void GarageController::Load() {
  eng::PrefStore& p = eng::prefs();
  // The car_active key stands for the whole stored catalogue: without it as an integer nothing is
  // read, and the states and prices keep the scene's values.
  if (!p.has("car_active", eng::PrefType::Int)) return;
  int32_t stored = p.get_int("car_active");
  // With 11 trucks, stored values 0 to 10 are taken; 11 or -1 falls back to the scene's active
  // truck.
  if (stored >= 0 && stored < truck_count()) {
    car_active = stored;
  } else {
    car_active = scene_.car_active;
    eng::log("car_active " + std::to_string(stored) + " is no truck of the catalogue; truck " +
             std::to_string(car_active) + " stays active");
  }
  for (size_t i = 0; i < cars_type.size(); ++i) {
    std::string s = p.get_string("cars_type_" + std::to_string(i));
    eng::log(s);
    if (known_state(s)) {
      cars_type[i] = s;
    } else {
      // Indexing scene_ by i is valid because it was copied from the fitted cars_type, which has
      // kept its length since.
      cars_type[i] = scene_.cars_type[i];
      eng::log("cars_type_" + std::to_string(i) + " \"" + s + "\" is no truck state; \"" +
               cars_type[i] + "\" stays");
    }
  }
  // The lengths of the lists come from the scene, not from the save, so stored prices past the end
  // of a list are not read.
  for (size_t i = 0; i < carrying_upgrade_price.size(); ++i)
    carrying_upgrade_price[i] = p.get_float("carrying_upgrade_price_" + std::to_string(i));
  for (size_t i = 0; i < speed_upgrade_price.size(); ++i)
    speed_upgrade_price[i] = p.get_float("speed_upgrade_price_" + std::to_string(i));
  for (size_t i = 0; i < power_upgrade_price.size(); ++i)
    power_upgrade_price[i] = p.get_float("power_upgrade_price_" + std::to_string(i));
}

// Run after Load, since the stored car_active and the stored states may disagree. If car_active is
// 0 while only truck 10 is stored as "active", truck 0 becomes "active" whatever its state was,
// and truck 10 becomes "free", so it stays owned.
void GarageController::keep_one_active() {
  // Exactly one truck is active, the one at car_active; the end of the tutorial moves
  // car_active to truck 0 without touching the stored states.
  if (std::string* s = entry(cars_type, car_active); s && *s != kActive) {
    eng::log("truck " + std::to_string(car_active) + " is the active one; \"" + *s +
             "\" becomes \"active\"");
    *s = kActive;
  }
  for (int i = 0; i < truck_count(); ++i)
    if (i != car_active && cars_type[static_cast<size_t>(i)] == kActive) {
      eng::log("truck " + std::to_string(i) + " was also \"active\"; it becomes \"free\"");
      cars_type[static_cast<size_t>(i)] = kFree;
    }
}

// The keys must match those in Load, one per list index. Writing car_active is what lets the next
// Load read the rest. Truck values and levels are not written here; upgrade stores them through
// cc->Save().
void GarageController::Save() {
  eng::PrefStore& p = eng::prefs();
  p.set_int("car_active", car_active);
  for (size_t i = 0; i < cars_type.size(); ++i)
    p.set_string("cars_type_" + std::to_string(i), cars_type[i]);
  for (size_t i = 0; i < carrying_upgrade_price.size(); ++i)
    p.set_float("carrying_upgrade_price_" + std::to_string(i), carrying_upgrade_price[i]);
  for (size_t i = 0; i < speed_upgrade_price.size(); ++i)
    p.set_float("speed_upgrade_price_" + std::to_string(i), speed_upgrade_price[i]);
  for (size_t i = 0; i < power_upgrade_price.size(); ++i)
    p.set_float("power_upgrade_price_" + std::to_string(i), power_upgrade_price[i]);
}

// The order matters: the persistent object must exist before its components are fetched, and the
// stored states must be loaded and repaired before the icons, arrows and active truck are derived
// from them.
void GarageController::on_start() {
  // 1. The persistent object, from the garage's own template when no scene made one.
  if (!world().find(kGameObjectName)) {
    // A template set on the component wins; otherwise the one named after the persistent object is
    // used.
    eng::TemplateRef tmpl =
        car_characteristics_pref ? car_characteristics_pref : eng::TemplateRef{kGameObjectName};
    ensure_game_object(tmpl, object().world_position(), object().world_rotation());
  }
  // 2.
  Load();
  keep_one_active();
  // 3.
  car_char = game_component<CarCharasteristic>();
  if (!car_char) eng::log_problem("GarageController: no CarCharasteristic on \"GameController\"");
  GameController* gc = game_component<GameController>();
  // Publishes the active truck to the static fields of GameController. The name needs the truck
  // data, but the id below is set even when that component is absent.
  if (CarCharasteristic* cc = car_char.get())
    GameController::active_car_name = cc->name_of(car_active);
  GameController::active_car_id = car_active;
  // The visit opens on the truck in use, so step 7 shows that one first.
  curr_car_in_screen = car_active;
  // 4. Lock icons.
  for (int i = 0; i < truck_count(); ++i) {
    const std::string& s = cars_type[static_cast<size_t>(i)];
    if (owned(s)) {
      show_icon(i, false);
    } else if (s == kBlocked) {
      show_icon(i, true);
      if (const eng::Ref<eng::Image>* r = entry(icons_type, i))
        if (eng::Image* img = r->get(); img && spr_blocked) img->sprite = spr_blocked;
    }
  }
  // 5.
  refresh_arrows();
  // 6. The trucks every player owns: the truck table's free rows (a save that holds more
  // of them free keeps them). The visit then stores the catalogue.
  bool any_free = false;
  const std::vector<TruckInfo>& table = content().trucks;
  // Table row i describes truck i, and the two lists may differ in length, so the loop stops at
  // the shorter one.
  for (int i = 0; i < truck_count() && i < static_cast<int>(table.size()); ++i) {
    if (!table[static_cast<size_t>(i)].free_from_start) continue;
    show_icon(i, false);
    std::string& s = cars_type[static_cast<size_t>(i)];
    // The active truck is left alone, or the catalogue would lose the single "active" entry that
    // keep_one_active ensured.
    if (s != kActive) s = kFree;
    any_free = true;
  }
  if (any_free) {
    if (gc) gc->Save();
    UI_Stats();
    Save();
  }
  show(but_mercedec, true);
  // 7.
  CarChoose(curr_car_in_screen);
  UI_Stats();
  // 8.
  // The captions speak the language in force at every stage, the tutorial's too.
  if (Localisation* loc = game_component<Localisation>()) {
    set_text(t_speed, loc->curr_speed);
    set_text(t_cargo, loc->curr_cargo);
    set_text(t_power, loc->curr_power);
  }
  // This comes last because it puts the tutorial's truck on screen in place of the one chosen in
  // step 7.
  if (eng::prefs().get_int("tutorial_stage") == 13) Tutorial_Car_Access();
}

// Switches the icon's whole object, not just its image. Trucks past the end of icons_type are
// skipped.
void GarageController::show_icon(int i, bool on) {
  if (const eng::Ref<eng::Image>* r = entry(icons_type, i))
    if (eng::Object* o = r->object()) o->set_active(on);
}

// With 11 trucks, the left arrow is hidden at index 0 and the right one at index 10; a catalogue
// of one truck shows neither.
void GarageController::refresh_arrows() {
  // The arrows run over the whole catalogue and never ask for a truck past its end.
  show(but_arrow_left, curr_car_in_screen > 0);
  show(but_arrow_right, curr_car_in_screen < truck_count() - 1);
}

// A locked truck offers a buy button for each currency it has a price in, a "free" one offers
// activation, and an "active" one offers nothing. An index outside the catalogue hides all three
// buttons.
void GarageController::set_buttons_for(int i) {
  const std::string& s = state_of(i);
  bool blocked = s == kBlocked;
  const int32_t* money = entry(cars_price_money, i);
  const int32_t* ruby = entry(cars_price_ruby, i);
  show(but_buy_money, blocked && money);
  show(but_buy_ruby, blocked && ruby);
  show(but_activate, s == kFree);
  if (blocked) {
    if (money) set_text(t_car_price_money, std::to_string(*money));
    if (ruby) set_text(t_car_price_ruby, std::to_string(*ruby));
  }
}

// Shows one model and hides the others, then updates everything that depends on the choice. An id
// outside the catalogue hides every model and leaves curr_car_in_screen unchanged. Viewing a truck
// does not change car_active.
void GarageController::CarChoose(int32_t car_id) {
  for (size_t i = 0; i < cars.size(); ++i) {
    eng::Object* model = cars[i].get();
    if (static_cast<int32_t>(i) == car_id) {
      if (model) model->set_active(true);
      GarageCamera* cam = garage_camera.get();
      if (!cam) cam = world().find_component<GarageCamera>();
      // The camera gets the target even when the model is missing; GarageCamera checks for null
      // before turning it.
      if (cam) cam->target = model;
      // Must be set before the calls below, as UI_Stats and refresh_arrows read the truck from
      // this field instead of taking it as an argument.
      curr_car_in_screen = car_id;
      UI_Stats();
      set_buttons_for(car_id);
      refresh_arrows();
      for (size_t k = 0; k < img_cells.size(); ++k)
        if (eng::Image* cell = img_cells[k].get())
          cell->color = static_cast<int32_t>(k) == car_id ? cell_selected_color : cell_color;
    } else if (model) {
      model->set_active(false);
    }
  }
  UI_Stats();
  Save();
}

void GarageController::But_Arrow_Right() {
  // The bound is checked here as well as through the arrow's visibility, because this operation is
  // registered by name and can be called without the button.
  if (curr_car_in_screen < truck_count() - 1) CarChoose(curr_car_in_screen + 1);
  refresh_arrows();
}

void GarageController::But_Arrow_Left() {
  if (curr_car_in_screen > 0) CarChoose(curr_car_in_screen - 1);
  refresh_arrows();
}

// Makes the truck on screen the active one without checking its state. The callers do that:
// But_Activate requires "free", and buy requires a locked truck that has just been paid for.
void GarageController::activate_on_screen() {
  std::string* now = entry(cars_type, curr_car_in_screen);
  if (!now) return;
  *now = kActive;
  // Activating the truck that is already active must not leave the catalogue without one.
  if (car_active != curr_car_in_screen)
    if (std::string* before = entry(cars_type, car_active)) *before = kFree;
  show(but_activate, false);
  show(but_buy_money, false);
  show(but_buy_ruby, false);
  // Changed only after the former truck was set to "free", since that step finds it through the
  // old car_active.
  car_active = curr_car_in_screen;
  if (CarCharasteristic* cc = car_char.get())
    GameController::active_car_name = cc->name_of(car_active);
  GameController::active_car_id = car_active;
  if (GameController* gc = game_component<GameController>()) gc->Save();
  Save();
}

void GarageController::But_Activate() {
  // Only an owned truck is taken; a locked one is bought, not activated.
  if (state_of(curr_car_in_screen) == kFree) activate_on_screen();
  // The tutorial's hand points at this button; it acts only at its own stage.
  tutorial_events().truck_activated();
}

// Shared by both currencies: wallet refers to the static balance itself, so the subtraction takes
// effect at once. A truck without a price, one that is not locked or a balance that is too small
// leaves everything unchanged, though Save still runs.
void GarageController::buy(float& wallet, const std::vector<int32_t>& prices) {
  const int32_t* price = entry(prices, curr_car_in_screen);
  if (price && state_of(curr_car_in_screen) == kBlocked && wallet >= static_cast<float>(*price)) {
    // A balance of 750 and a price of 500 leave 250; a balance equal to the price is enough. The
    // payment comes before activate_on_screen because that calls gc->Save().
    wallet -= static_cast<float>(*price);
    play_sound("buy");
    show_icon(curr_car_in_screen, false);
    activate_on_screen();
    UI_Stats();
  }
  Save();
}

void GarageController::But_Buy_Money() {
  buy(GameController::money, cars_price_money);
}
void GarageController::But_Buy_Ruby() {
  buy(GameController::ruby, cars_price_ruby);
}

// Gives the player the tutorial's truck without payment and shows it. It needs a catalogue of at
// least 11 trucks, as the index is 10. The truck becomes owned but not active, so car_active stays
// as it was.
void GarageController::Tutorial_Car_Access() {
  eng::log("Car Access");
  if (kTutorialTruck >= truck_count()) return;
  curr_car_in_screen = kTutorialTruck;
  std::string& s = cars_type[kTutorialTruck];
  if (s != kActive) s = kFree;
  show_icon(kTutorialTruck, false);
  CarChoose(kTutorialTruck);
  UI_Stats();
}

void GarageController::But_GoMap() {
  // Stored before the scene change starts, while this component still holds the catalogue.
  Save();
  tutorial_events().garage_left();
  start_sequence(Transition());
}

eng::Sequence GarageController::Transition() {
  change_scene("Map", pop_up_loading.get());
  co_await eng::wait_seconds(0.2f);
}

// Redraws the figures, prices and upgrade buttons of the truck on screen. Without the truck data
// nothing is touched, so the widgets keep what they last showed. Text keys for names count from
// one: truck 0 uses "car_1".
void GarageController::UI_Stats() {
  CarCharasteristic* cc = car_char.get();
  if (!cc) return;
  int i = curr_car_in_screen;
  // 1. Bars.
  set_fill(carrying_progress_bar, cc->carrying_of(i), cc->car_carying_max);
  set_fill(speed_progress_bar, cc->speed_of(i), cc->car_speed_max);
  set_fill(power_progress_bar, cc->power_of(i), cc->car_power_max);
  // 2. Levels.
  const float* lc = entry(cc->car_carying_lvl, i);
  const float* ls = entry(cc->car_speed_lvl, i);
  const float* lp = entry(cc->car_power_lvl, i);
  // A missing level reads as 0, while a missing price below gives an empty text, so that it cannot
  // be taken for a free upgrade.
  set_text(t_carrying_lvl, format_whole(lc ? *lc : 0.0f));
  set_text(t_speed_lvl, format_whole(ls ? *ls : 0.0f));
  set_text(t_power_lvl, format_whole(lp ? *lp : 0.0f));
  // 3. Prices.
  const float* pc = entry(carrying_upgrade_price, i);
  const float* ps = entry(speed_upgrade_price, i);
  const float* pp = entry(power_upgrade_price, i);
  set_text(t_carrying_upgrade_price, pc ? format_whole(*pc) : "");
  set_text(t_speed_upgrade_price, ps ? format_whole(*ps) : "");
  set_text(t_power_upgrade_price, pp ? format_whole(*pp) : "");
  // 4. Buttons: owned trucks only, each while its level is below its cap.
  bool own = owned(state_of(i));
  // At a cap of 5, level 4 still shows the button and level 5 hides it. The pointer tests come
  // before the dereference, so a truck without a price or level entry has no button.
  show(but_carrying_upg, own && pc && lc && *lc < cc->car_carying_max_lvl);
  show(but_speed_upg, own && ps && ls && *ls < cc->car_speed_max_lvl);
  show(but_power_upg, own && pp && lp && *lp < cc->car_power_max_lvl);
  // The truck's name in the language in force.
  if (Localisation* loc = game_component<Localisation>())
    if (const std::string* name = loc->curr_text("car_" + std::to_string(i + 1)))
      set_text(t_car_name, *name);
}

// Track 0 is carrying, 1 is speed and any other value is power. The price lives in this component
// and the value and level in CarCharasteristic, so one upgrade changes both and both must be
// stored.
void GarageController::upgrade(int track) {
  int i = curr_car_in_screen;
  std::vector<float>& prices = track == 0   ? carrying_upgrade_price
                               : track == 1 ? speed_upgrade_price
                                            : power_upgrade_price;
  CarCharasteristic* cc = car_char.get();
  float* price = entry(prices, i);
  if (!cc || !price) {
    eng::log("no upgrade price for truck " + std::to_string(i));
    return;
  }
  if (GameController::money >= *price) {
    // Charged before the price is raised below, so the player pays the amount that was on display.
    GameController::money -= *price;
    play_sound("buy");
    // Value, price, level, in this order, all in 32-bit floats.
    if (track == 0) {
      // Slightly more than doubles the value: 2.0 becomes 4.2. The price then goes from 100 to
      // 190.
      if (float* v = entry(cc->car_carrying, i)) *v = *v + (*v + 0.2f);
      *price = *price * 1.9f;
      if (float* l = entry(cc->car_carying_lvl, i)) *l = *l + 1.0f;
    } else if (track == 1) {
      // Speed grows by a fixed step, 60 to 63, while its price goes from 100 to 160.
      if (float* v = entry(cc->car_speed, i)) *v = *v + 3.0f;
      *price = *price * 1.6f;
      if (float* l = entry(cc->car_speed_lvl, i)) *l = *l + 1.0f;
    } else {
      // Power grows by three percent, 100 to 103, and its price goes from 100 to 130.
      if (float* v = entry(cc->car_power, i)) *v = *v + *v * 0.03f;
      *price = *price * 1.3f;
      if (float* l = entry(cc->car_power_lvl, i)) *l = *l + 1.0f;
    }
    cc->Save();
    // The price is stored with the upgrade, in the same frame.
    if (GameController* gc = game_component<GameController>()) gc->Save();
    // Redrawn after the changes, so the new price shows and the button disappears once the level
    // reaches its cap.
    UI_Stats();
    shell_screens().refresh_top_bar();
  } else {
    // Too little money changes nothing on the truck and opens the shop's money page instead.
    shell_screens().open_shop_money_page();
  }
  Save();
}

void GarageController::But_Carrying_Upgrade() {
  upgrade(0);
}
void GarageController::But_Speed_Upgrade() {
  upgrade(1);
}
void GarageController::But_Power_Upgrade() {
  upgrade(2);
}

// Reports problems in the component's data without repairing them, unlike fit_lists, which logs
// and adjusts. Each entry pairs a field name with a message.
void GarageController::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  size_t n = cars.size();
  if (n == 0) problems.emplace_back("cars", "no trucks");
  auto need = [&](const char* field, size_t size) {
    // Only short lists are reported; entries beyond the number of trucks pass.
    if (size < n) problems.emplace_back(field, "has fewer entries than cars");
  };
  need("cars_type", cars_type.size());
  need("cars_price_money", cars_price_money.size());
  need("cars_price_ruby", cars_price_ruby.size());
  need("icons_type", icons_type.size());
  need("carrying_upgrade_price", carrying_upgrade_price.size());
  need("speed_upgrade_price", speed_upgrade_price.size());
  need("power_upgrade_price", power_upgrade_price.size());
  for (const std::string& s : cars_type)
    if (!known_state(s)) problems.emplace_back("cars_type", "\"" + s + "\" is no truck state");
  if (std::count(cars_type.begin(), cars_type.end(), std::string(kActive)) != 1)
    problems.emplace_back("cars_type", "exactly one truck must be \"active\"");
  // The range tests must stay ahead of the comparison, which indexes cars_type directly.
  if (car_active < 0 || car_active >= static_cast<int>(cars_type.size()) ||
      cars_type[static_cast<size_t>(car_active)] != kActive)
    problems.emplace_back("car_active", "is not the \"active\" truck");
}

// The strings are separate from the member names, so renaming a member alone leaves its registered
// name unchanged. scene_ is not registered, as on_wake fills it from the other fields.
void GarageController::describe(eng::TypeBuilder<GarageController>& t) {
  t.field("cars", &GarageController::cars)
      .field("car_char", &GarageController::car_char)
      .field("curr_car_in_screen", &GarageController::curr_car_in_screen)
      .field("car_active", &GarageController::car_active)
      .field("cars_price_money", &GarageController::cars_price_money)
      .field("cars_price_ruby", &GarageController::cars_price_ruby)
      .field("t_car_price_money", &GarageController::t_car_price_money)
      .field("t_car_price_ruby", &GarageController::t_car_price_ruby)
      .field("but_mercedec", &GarageController::but_mercedec)
      .field("t_speed", &GarageController::t_speed)
      .field("t_cargo", &GarageController::t_cargo)
      .field("t_power", &GarageController::t_power)
      .field("but_buy_money", &GarageController::but_buy_money)
      .field("but_buy_ruby", &GarageController::but_buy_ruby)
      .field("but_activate", &GarageController::but_activate)
      .field("but_arrow_right", &GarageController::but_arrow_right)
      .field("but_arrow_left", &GarageController::but_arrow_left)
      .field("cars_type", &GarageController::cars_type)
      .field("icons_type", &GarageController::icons_type)
      .field("spr_blocked", &GarageController::spr_blocked)
      .field("pop_up_loading", &GarageController::pop_up_loading)
      .field("car_characteristics_pref", &GarageController::car_characteristics_pref)
      .field("garage_camera", &GarageController::garage_camera)
      .field("t_car_name", &GarageController::t_car_name)
      .field("img_cells", &GarageController::img_cells)
      .field("cell_color", &GarageController::cell_color)
      .field("cell_selected_color", &GarageController::cell_selected_color)
      .field("carrying_progress_bar", &GarageController::carrying_progress_bar)
      .field("speed_progress_bar", &GarageController::speed_progress_bar)
      .field("power_progress_bar", &GarageController::power_progress_bar)
      .field("t_carrying_lvl", &GarageController::t_carrying_lvl)
      .field("t_speed_lvl", &GarageController::t_speed_lvl)
      .field("t_power_lvl", &GarageController::t_power_lvl)
      .field("t_carrying_upgrade_price", &GarageController::t_carrying_upgrade_price)
      .field("t_speed_upgrade_price", &GarageController::t_speed_upgrade_price)
      .field("t_power_upgrade_price", &GarageController::t_power_upgrade_price)
      .field("carrying_upgrade_price", &GarageController::carrying_upgrade_price)
      .field("speed_upgrade_price", &GarageController::speed_upgrade_price)
      .field("power_upgrade_price", &GarageController::power_upgrade_price)
      .field("but_carrying_upg", &GarageController::but_carrying_upg)
      .field("but_speed_upg", &GarageController::but_speed_upg)
      .field("but_power_upg", &GarageController::but_power_upg)
      .op("CarChoose", &GarageController::CarChoose)
      .op("But_Arrow_Right", &GarageController::But_Arrow_Right)
      .op("But_Arrow_Left", &GarageController::But_Arrow_Left)
      .op("But_Activate", &GarageController::But_Activate)
      .op("But_Buy_Money", &GarageController::But_Buy_Money)
      .op("But_Buy_Ruby", &GarageController::But_Buy_Ruby)
      .op("Tutorial_Car_Access", &GarageController::Tutorial_Car_Access)
      .op("But_GoMap", &GarageController::But_GoMap)
      .op("But_Carrying_Upgrade", &GarageController::But_Carrying_Upgrade)
      .op("But_Speed_Upgrade", &GarageController::But_Speed_Upgrade)
      .op("But_Power_Upgrade", &GarageController::But_Power_Upgrade);
}
ENG_COMPONENT(GarageController);

}  // namespace hv
