// Balance players: scripted players who play the real game, headless, through the
// automation driver, from an empty store: the tutorial first, then hours of game time,
// fast-forwarded (frames run back to back; the clock follows the game's time, so the
// stamps of the time on the road, the land's clearing and the offline window see the time
// that passed). Each prints one table of what it did. scripts/balance runs them.
//
//   hv_balance PLAYER [--hours H] [--seed N] [--store PATH] [--upgrades TRACKS] [--trucks no]
//   TRACKS: the upgrade tracks it buys, any of carrying,speed,power (default all), or none;
//   --trucks no: it buys no truck (to weigh an upgrade or a truck against going without);
//   --drive careful|reckless: drives so whatever its own way.
//   PLAYER: builder (careful), reckless, trucks (trucks and upgrades first), idle (back every
//   three hours). Careful keeps the load on; reckless floors it and cares nothing for the
//   crates, but keeps the truck on the road: full gas, and hard on the brakes only ahead of a
//   turn or a crest the truck would leave the road on at that speed (bench_driving_table's
//   "hard" driver); it loads what is missing over the share of its loads that arrived so
//   far (twice at first). Both buy the same things the same way. bench_driving_table has
//   the trucks on the roads one by one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/autodrive.h"
#include "app/driver.h"
#include "app/game_app.h"
#include "core/car_charasteristic.h"
#include "core/cargo_controller.h"
#include "core/content.h"
#include "core/game_controller.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/store/pref_store.h"
#include "engine/ui/ui_system.h"
#include "land/offline_gross.h"
#include "land/territory_controller.h"
#include "shell/tutorial_controller.h"
#include "town/house_build_controller.h"
#include "town/house_controller.h"
#include "town/house_shop_controller.h"
#include "town/resource_shop_controller.h"

namespace {

using hv::GameController;

enum class Style { Builder, Reckless, Trucks, Idle };

struct Truck {
  std::string name;
  float carrying = 0, speed = 0;
  int price = 0;
};

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}
std::string clock_text(double seconds) {
  int m = static_cast<int>(seconds / 60);
  char b[32];
  std::snprintf(b, sizeof b, "%d:%02d", m / 60, m % 60);
  return b;
}

// ---- one player --------------------------------------------------------------------------

class Player {
 public:
  Player(Style style, std::string store, uint32_t seed) : style_(style), store_(std::move(store)) {
    eng::random_seed(seed);
    eng::clock_hold(true);
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(store_ + s);
    load_trucks();
  }
  ~Player() { stop(); }

  void play(double hours) {
    end_ = hours * 3600;
    start_game();
    play_tutorial();
    while (now() < end_) {
      if (style_ == Style::Idle) {
        session(20 * 60);
        away(3 * 3600);
      } else {
        session(end_ - now());
      }
    }
    note_hour_marks();
    stop();
  }

 private:
  // ---- the game -------------------------------------------------------------------------
  void start_game() {
    hv::Options o;
    o.headless = true;
    o.prefs = store_;
    o.lang = "eng";
    app_ = std::make_unique<hv::GameApp>(o);
    if (!app_->start()) {
      std::fprintf(stderr, "balance: the game does not start\n");
      std::exit(2);
    }
    driver_ = std::make_unique<hv::Driver>(*app_, out_);
    frames(6);
    // The title screen: play.
    wait(2.5f);
    click("Intro/intro/img_play/but_play");
    wait(1.5f);
  }
  void stop() {
    if (!app_) return;
    hv::Autodrive::stop(app_->world());
    app_->quit();
    driver_.reset();
    app_.reset();
    eng::prefs().close();
  }
  eng::World& world() { return app_->world(); }
  std::string scene() { return world().scene_name(); }
  bool on_road() { return scene().rfind("Road_", 0) == 0; }
  // Game seconds played: the runs before this one and the hours away, then this run's.
  double now() const { return played_ + (app_ ? app_->world().time().now() : 0.0); }

  bool line(const std::string& l) {
    out_.str("");
    const bool ok = driver_->run_line(l);
    if (trace_)
      std::fprintf(stderr, "%8.1f %9.0f %s%s %s\n", now(), GameController::money,
                   ok ? "" : "FAILED ", l.c_str(), out_.str().c_str());
    return ok;
  }
  bool click(const std::string& path) { return line("click " + quoted(path)); }
  bool call(const std::string& obj, const std::string& comp, const std::string& op,
            const std::string& args = "") {
    return line("call " + quoted(obj) + " " + comp + " " + op + (args.empty() ? "" : " " + args));
  }
  bool shown(const std::string& path) {
    eng::Object* o = world().find_any(path);
    return o && o->active_in_hierarchy();
  }
  // Frames of 1/60 s; the clock moves with the game's time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      double t0 = world().time().now();
      driver_->frames(1);
      eng::clock_advance(world().time().now() - t0);
    }
  }
  void wait(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
  // The town with nothing to do: longer frames (nothing there needs the fine step).
  void idle(float s) {
    for (float t = 0; t < s; t += 0.25f) {
      double t0 = world().time().now();
      app_->frame(0.25f);
      eng::clock_advance(world().time().now() - t0);
      sample();
    }
  }

  // ---- the tutorial, as its hands and phones lead -----------------------------------------
  int stage() { return eng::prefs().get_int("tutorial_stage"); }
  int open_block() {
    for (int n = 1; n <= 18; ++n)
      if (shown("Tutorial/block_" + std::to_string(n))) return n;
    return 0;
  }
  void play_tutorial() {
    for (int i = 0; i < 3000 && stage() != 999; ++i) tutorial_step();
    if (stage() != 999) {
      std::fprintf(stderr, "balance: the tutorial did not end (stage %d)\n", stage());
      std::exit(3);
    }
    wait(1.0f);
  }
  void tutorial_step() {
    static const int phones[] = {1, 4, 9, 11, 13, 17, 18};
    if (shown("PopUp_Lose")) {
      line("autodrive off");
      click("PopUp_Lose/panel/but_close");
      wait(1.0f);
      return;
    }
    const int n = open_block();
    const std::string b = "Tutorial/block_" + std::to_string(n);
    if (n == 1) {
      eng::Object* phone = world().find_any(b + "/phone");
      auto* ring = phone ? phone->get<hv::TutorialPhone>() : nullptr;
      if (ring && ring->call && !ring->dialog)
        click(b + "/phone");
      else
        click(b + "/place_text/but_next");
      wait(0.5f);
      return;
    }
    if (n && std::find(std::begin(phones), std::end(phones), n) != std::end(phones)) {
      if (!click(b + "/place_text/but_next")) wait(0.3f);
      wait(0.3f);
      return;
    }
    if (n) {
      eng::Object* h = world().find_any(b + "/hand");
      auto* hand = h ? h->get<hv::TutorialHand>() : nullptr;
      app_->ui().layout(world());
      eng::Object* target = hand ? hand->shown_target() : nullptr;
      if (!target) {
        wait(0.3f);
        return;
      }
      const std::string path = target->path();
      if (on_road()) {
        line("autodrive off");
        line("press " + quoted(path));
        wait(0.2f);
        line("release " + quoted(path));
      } else if (path.size() >= 8 && path.compare(path.size() - 8, 8, "but_plus") == 0) {
        for (int k = 0; k < 10 && click(path); ++k) {
        }
      } else {
        click(path);
      }
      wait(0.6f);
      return;
    }
    if (on_road()) {
      if (shown("PopUp_Win")) {
        line("autodrive off");
        click("PopUp_Win/panel/but_ok");
        wait(1.0f);
      } else {
        line("autodrive careful");  // every player follows the tutorial's lead on its road
        wait(0.5f);
      }
      return;
    }
    wait(0.5f);
  }
  // The reckless driver floors it whatever it carries, and brakes only where the truck
  // would leave the road otherwise (a truck that flies off the road is a crash, not a way
  // of driving): hard into a turn, never for the load.
  bool drives_hard() const {
    return drive_ == "reckless" || (drive_.empty() && style_ == Style::Reckless);
  }
  void drive_style() {
    const bool hard = drives_hard();
    line(hard ? "autodrive reckless" : "autodrive careful");
    if (auto* a = world().find_component<hv::Autodrive>()) a->keep_on_road = hard;
  }

  // ---- what the town holds -----------------------------------------------------------------
  std::vector<hv::HouseController*> houses() {
    std::vector<hv::HouseController*> all, open;
    for (eng::Object* r : world().roots()) r->get_all_in_children(all, true);
    for (auto* h : all)
      if (h->object().active_in_hierarchy() && h->plant_active) open.push_back(h);
    return open;
  }
  const hv::HouseShopController* shop() {
    return world().find_component<hv::HouseShopController>();
  }
  float pay_rate() {  // coins a second the town pays now
    float r = 0;
    for (auto* h : houses())
      if (h->house_build) r += 4 * h->revenue_in_sec;
    return r;
  }
  int best_kind_owned() {
    int k = -1;
    for (auto* h : houses())
      if (h->house_buying && !h->vip_house) k = std::max(k, h->buying_house_id);
    return k;
  }

  void collect() {
    for (auto* h : houses())
      if (h->house_build && h->revenue > 0) {
        const float r = h->revenue;
        if (call(h->object().name(), "HouseController", "But_MoneyGive")) earned(r);
      }
  }
  void earned(float coins) {
    earned_ += coins;
    sample();
  }

  // ---- purchases ----------------------------------------------------------------------------
  // The dearest kind the wallet pays for, on a free plot (never much below the best owned).
  bool buy_house() {
    const auto* s = shop();
    if (!s) return false;
    hv::HouseController* plot = nullptr;
    for (auto* h : houses())
      if (!h->house_buying && !h->vip_house) {
        plot = h;
        break;
      }
    if (!plot) return false;
    int kind = -1;
    for (int k = 0; k < static_cast<int>(s->house_money_price.size()); ++k)
      if (s->house_money_price[k] <= GameController::money - reserve()) kind = k;
    if (kind < 0 || kind < best_kind_owned() - 3) return false;
    const std::string name = plot->object().name();
    if (!call(name, "HouseController", "But_PopUp_BuyPlant")) return false;
    wait(0.6f);
    const float before = GameController::money;
    click("pop_up_buy_houses/panel/kind_" + std::to_string(kind) + "/but_money");
    wait(0.6f);
    if (GameController::money < before) {
      if (!first_kind_.count(kind)) first_kind_[kind] = now();
      ++houses_bought_;
      return true;
    }
    click("pop_up_buy_houses/panel/but_close");
    wait(0.6f);
    return false;
  }
  // Coins kept for the crates of the next delivery.
  float reserve() const { return 400.0f; }

  std::vector<hv::TerritoryController*> lands() {
    std::vector<hv::TerritoryController*> all;
    for (eng::Object* r : world().roots()) r->get_all_in_children(all, true);
    std::sort(all.begin(), all.end(),
              [](auto* a, auto* b) { return a->territory_id < b->territory_id; });
    return all;
  }
  bool land_for_sale(hv::TerritoryController* t) {
    return !t->buyed && !t->timer_active && t->but_buy && t->but_buy->active_in_hierarchy();
  }
  bool clearing() {
    for (auto* t : lands())
      if (t->timer_active && !t->buyed) return true;
    return false;
  }
  bool buy_land() {
    for (auto* t : lands()) {
      if (!land_for_sale(t)) continue;
      if (t->price > GameController::money - reserve()) return false;  // the cheapest first
      const float before = GameController::money;
      call(t->object().name(), "TerritoryController", "But_Buy");
      wait(0.6f);
      click("territory_pop_up/panel/but_ok");
      wait(0.6f);
      if (GameController::money < before) {
        ++lands_bought_;
        return true;
      }
      return false;
    }
    return false;
  }

  void load_trucks() {
    auto j = eng::data_json("trucks.json", nullptr);
    if (!j) return;
    table_ = *j;
    for (const auto& r : (*j)["trucks"])
      trucks_.push_back({r["name"].get<std::string>(), r["carrying"].get<float>(),
                         r["speed"].get<float>(), r["price"]["money"].get<int>()});
  }
  std::string truck_state(int i) {
    eng::PrefStore& p = eng::prefs();
    std::string key = "cars_type_" + std::to_string(i);
    if (p.has(key)) return p.get_string(key);
    return i == 0 ? "active" : "blocked";
  }
  float carrying(int i) {
    auto* cc = hv::game_component<hv::CarCharasteristic>();
    return cc ? cc->carrying_of(i) : 0.0f;
  }
  // The truck for sale that carries most beyond the best owned, if the wallet pays for it.
  int truck_to_buy(float budget) {
    float best_owned = 0;
    for (size_t i = 0; i < trucks_.size(); ++i)
      if (truck_state(static_cast<int>(i)) != "blocked")
        best_owned = std::max(best_owned, carrying(static_cast<int>(i)));
    int pick = -1;
    float pick_carry = best_owned;
    for (size_t i = 0; i < trucks_.size(); ++i) {
      const int k = static_cast<int>(i);
      if (truck_state(k) != "blocked" || trucks_[i].price > budget) continue;
      if (carrying(k) > pick_carry) {
        pick = k;
        pick_carry = carrying(k);
      }
    }
    return pick;
  }
  struct Upgrade {
    const char* track;
    const char* button;
  };
  static constexpr Upgrade kUpgrades[] = {{"carrying", "ui/stats/row_carrying/but_carrying_upg"},
                                          {"speed", "ui/stats/row_speed/but_speed_upg"},
                                          {"power", "ui/stats/row_power/but_power_upg"}};
  // The next level's price of a track of truck i: the stored one, else the table's first.
  float upgrade_price(int t, int i) {
    const std::string key = std::string(kUpgrades[t].track) + "_upgrade_price_" + std::to_string(i);
    if (eng::prefs().has(key)) return eng::prefs().get_float(key);
    return table_["trucks"][i]["upgrade_price"][kUpgrades[t].track].get<float>();
  }
  // A level of the track below its cap.
  bool upgrade_open(int t, int i) {
    auto* cc = hv::game_component<hv::CarCharasteristic>();
    if (!cc || i < 0 || i >= cc->truck_count()) return false;
    const size_t k = static_cast<size_t>(i);
    const float lv = t == 0   ? cc->car_carying_lvl[k]
                     : t == 1 ? cc->car_speed_lvl[k]
                              : cc->car_power_lvl[k];
    const float cap = t == 0   ? cc->car_carying_max_lvl
                      : t == 1 ? cc->car_speed_max_lvl
                               : cc->car_power_max_lvl;
    return lv < cap;
  }
  bool upgrade_affordable(float budget) {
    const int active = GameController::active_car_id;
    for (int t = 0; t < 3; ++t)
      if (tracks_[t] && upgrade_open(t, active) && upgrade_price(t, active) <= budget) return true;
    return false;
  }
  // Upgrades of the active truck the wallet pays for: carrying, then speed, then power.
  bool garage_visit(float budget) {
    const int active = GameController::active_car_id;
    const int buy = buys_trucks_ ? truck_to_buy(budget) : -1;
    if (buy < 0 && !upgrade_affordable(budget)) return false;
    call("UI_end_to_end", "EndToEnd", "But_Change_Car");
    wait(1.5f);
    bool bought = false;
    if (buy >= 0) {
      call("@GarageController", "GarageController", "CarChoose", std::to_string(buy));
      wait(0.3f);
      const float before = GameController::money;
      click("ui/but_buy_money");
      wait(0.3f);
      if (GameController::money < before) {
        ++trucks_bought_;
        bought = true;
      }
    } else {
      for (int t = 0; t < 3; ++t)
        while (tracks_[t] && upgrade_open(t, active) &&
               upgrade_price(t, active) <= GameController::money - reserve()) {
          const float before = GameController::money;
          if (!click(kUpgrades[t].button)) break;
          wait(0.2f);
          if (GameController::money >= before) break;
          ++upgrades_bought_;
          bought = true;
        }
    }
    click("UI_end_to_end/bar/but_go_map");
    wait(1.5f);
    return bought;
  }

  // ---- deliveries ----------------------------------------------------------------------------
  struct Need {
    hv::HouseController* house = nullptr;
    int row = -1, missing = 0;
    float value = 0;
  };
  // The next load: a house that does not earn yet comes first; then the level-up that adds
  // most to the town's pay per crate still missing.
  Need next_need() {
    Need best;
    for (auto* h : houses()) {
      if (!h->house_buying && !h->vip_house) continue;
      if (h->constructing()) continue;
      int total = 0, row = -1, most = 0;
      for (int i = 0; i < h->rows(); ++i) {
        int m = h->need_res_count[i] - h->curr_res_count[i];
        if (m <= 0) continue;
        total += m;
        if (m > most) {
          most = m;
          row = i;
        }
      }
      if (row < 0) continue;
      const float pay = 4 * std::max(h->revenue_in_sec, h->house_build ? 0.0f : 1.0f) *
                        (h->house_build ? 1.0f : 3.0f);
      float value = pay / static_cast<float>(total);
      if (!h->house_build) value += 1e6f;  // a site earns nothing yet
      if (value > best.value) best = {h, row, most, value};
    }
    return best;
  }

  bool deliver() {
    Need n = next_need();
    if (!n.house) return false;
    const std::string plot = n.house->object().name();
    const bool built = n.house->house_build;
    const std::string material = n.house->need_res_id[n.row];
    if (!call(plot, "HouseController", "But_PopUp_Build_House")) return false;
    wait(0.6f);
    const std::string row = built ? "pop_up_house_build/panel_upg/canvas_upgrade_house/row_upg_" +
                                        std::to_string(n.row) + "/img_res"
                                  : "pop_up_house_build/panel_build/canvas_build_house/row_" +
                                        std::to_string(n.row) + "/img_res";
    if (!click(row)) {
      click(built ? "pop_up_house_build/panel_upg/canvas_upgrade_house/but_close"
                  : "pop_up_house_build/panel_build/canvas_build_house/but_close");
      wait(0.6f);
      return false;
    }
    wait(1.0f);
    int count = 0;
    const float price = price_of(material);
    // The hard driver knows the road takes its share: it loads what is missing over the
    // share its runs kept so far (twice at first; the shop stops at a full truck).
    const int want =
        drives_hard() ? static_cast<int>(std::ceil(n.missing / kept_share_)) : n.missing;
    while (count < want && (count + 1) * price <= GameController::money &&
           click("pop_up_res_shop/panel/but_plus"))
      ++count;
    if (count == 0 || !click("pop_up_res_shop/panel/but_buy_money")) {
      click("pop_up_res_shop/panel/but_close");
      wait(1.0f);
      call("SceneController", "HouseBuildController", "But_Close_PopUp");
      wait(0.6f);
      return false;
    }
    spent_on_crates_ += count * price;
    for (int i = 0; i < 60 && !on_road(); ++i) frames(1);
    wait(0.5f);
    drive_style();
    const double set_off = now();
    bool won = false, lost = false;
    for (int i = 0; i < 300 * 4 && !won && !lost; ++i) {
      wait(0.25f);
      won = shown("PopUp_Win");
      lost = shown("PopUp_Lose");
    }
    line("autodrive off");
    ++deliveries_;
    road_seconds_ += now() - set_off;
    const int left = won ? hv::CargoController::curr_res_count : 0;
    if (trace_)
      std::fprintf(stderr, "  run of %d %s: %s, %d kept\n", count, material.c_str(),
                   won    ? "won"
                   : lost ? "lost"
                          : "stuck",
                   left);
    crates_lost_ += count - left;
    kept_share_ =
        std::clamp(0.7f * kept_share_ + 0.3f * static_cast<float>(left) / count, 0.34f, 1.0f);
    crates_delivered_ += left;
    by_material_[material].first += left;
    by_material_[material].second += count - left;
    if (won)
      click("PopUp_Win/panel/but_ok");
    else if (lost)
      click("PopUp_Lose/panel/but_close");
    else
      call("UI_end_to_end", "EndToEnd", "But_Map");
    for (int i = 0; i < 120 && scene() != "Map"; ++i) frames(1);
    wait(0.5f);
    // A construction or a level-up plays: the player watches it.
    for (int i = 0; i < 40; ++i) {
      bool busy = false;
      for (auto* h : houses()) busy = busy || h->constructing();
      if (!busy) break;
      wait(0.25f);
    }
    return true;
  }
  float price_of(const std::string& code) {
    auto* r = world().find_component<hv::ResourceShopController>();
    int i = -1;
    int k = 0;
    for (const auto& m : hv::content().materials) {
      if (m.code == code) i = k;
      ++k;
    }
    return r && i >= 0 && i < static_cast<int>(r->res_money_price.size()) ? r->res_money_price[i]
                                                                          : 0.0f;
  }

  // ---- a stretch of play -------------------------------------------------------------------
  void session(double seconds) {
    const double until = std::min(end_, now() + seconds);
    while (now() < until) {
      if (scene() != "Map") {
        call("UI_end_to_end", "EndToEnd", "But_Map");
        wait(1.0f);
      }
      collect();
      bool bought = false;
      if (style_ == Style::Trucks) bought = garage_visit(GameController::money - reserve());
      bought = buy_house() || bought;
      bought = buy_land() || bought;
      // The builders put spare coins into trucks only when no plot or land is left to buy.
      if (style_ != Style::Trucks && !bought && nothing_to_build())
        bought = garage_visit(GameController::money - reserve());
      sample();
      if (!deliver()) idle(20);
    }
  }
  bool nothing_to_build() {
    for (auto* h : houses())
      if (!h->house_buying && !h->vip_house) return false;
    for (auto* t : lands())
      if (land_for_sale(t)) return false;
    return true;
  }

  // The idle player leaves for hours and comes back: the offline window pays.
  void away(double seconds) {
    if (now() >= end_) return;
    played_ = now();
    // A stretch with nothing to buy counts the time in the game only.
    const double dead_so_far = played_ - affordable_since_;
    stop();
    eng::clock_advance(seconds);
    away_ += std::min(seconds, end_ - played_);
    played_ += seconds;
    start_game();
    affordable_since_ = now() - dead_so_far;
    note_hour_marks();  // the hours away end before the window pays
    if (shown("pop_up_offline_gross")) {
      auto* o = world().find_component<hv::OfflineGross>();
      const float cost = o ? o->cost : 0;
      click("pop_up_offline_gross/panel/but_x2");
      wait(1.0f);
      earned(2 * cost);
    }
  }

  // ---- what the tables show -----------------------------------------------------------------
  // Once a second of game time: the hour marks and the stretches with nothing to buy.
  void sample() {
    const double t = now();
    if (t - last_sample_ < 1.0) return;
    last_sample_ = t;
    note_hour_marks();
    const bool can = something_affordable();
    if (can) {
      if (t - affordable_since_ > dead_) {
        dead_ = t - affordable_since_;
        dead_from_ = affordable_since_;
      }
      affordable_since_ = t;
    }
  }
  void note_hour_marks() {
    const double t = std::min(now(), end_);
    // Hour h's coins: those collected from its start to its end (an hour passed away,
    // or on the road at its start, counts what was collected then).
    for (int h = 0; h <= 12; ++h)
      if (t >= h * 3600.0 && !earned_at_.count(h)) earned_at_[h] = earned_;
    for (int h : {1, 3, 6, 12})
      if (t >= h * 3600.0 && !per_hour_.count(h)) per_hour_[h] = earned_ - earned_at_[h - 1];
  }
  bool something_affordable() {
    if (!app_ || scene() != "Map") return true;  // on the road: the player is busy
    const float m = GameController::money;
    if (const auto* s = shop()) {
      bool free_plot = false;
      for (auto* h : houses()) free_plot = free_plot || (!h->house_buying && !h->vip_house);
      if (free_plot)
        for (float p : s->house_money_price)
          if (p <= m) return true;
    }
    for (auto* t : lands())
      if (land_for_sale(t) && t->price <= m) return true;
    for (size_t i = 0; buys_trucks_ && i < trucks_.size(); ++i)
      if (truck_state(static_cast<int>(i)) == "blocked" && trucks_[i].price <= m) return true;
    return upgrade_affordable(m);
  }

  Style style_;
  std::string store_;

 public:
  bool trace_ = false;
  bool tracks_[3] = {true, true, true};  // the upgrade tracks it buys: carrying, speed, power
  bool buys_trucks_ = true;
  std::string drive_;  // careful or reckless in place of the player's own way

 private:
  std::unique_ptr<hv::GameApp> app_;
  std::unique_ptr<hv::Driver> driver_;
  std::ostringstream out_;
  std::vector<Truck> trucks_;
  eng::Json table_;
  double end_ = 0, played_ = 0, away_ = 0, road_seconds_ = 0, last_sample_ = -10,
         affordable_since_ = 0, dead_ = 0, dead_from_ = 0;
  float earned_ = 0, spent_on_crates_ = 0;
  float kept_share_ = 0.5f;  // the hard driver's idea of the share of a load that arrives
  std::map<int, float> per_hour_, earned_at_;
  std::map<int, double> first_kind_;
  std::map<std::string, std::pair<int, int>> by_material_;  // crates kept, lost
  int deliveries_ = 0, crates_lost_ = 0, crates_delivered_ = 0, trucks_bought_ = 0,
      upgrades_bought_ = 0, houses_bought_ = 0, lands_bought_ = 0;

 public:
  float coins_per_hour(int h) const {
    if (style_ != Style::Idle) {
      auto it = per_hour_.find(h);
      return it == per_hour_.end() ? 0.0f : it->second;
    }
    const int before = h == 1 ? 0 : h == 3 ? 1 : h == 6 ? 3 : 6;
    auto a = earned_at_.find(h), b = earned_at_.find(before);
    return a != earned_at_.end() && b != earned_at_.end()
               ? (a->second - b->second) / static_cast<float>(h - before)
               : 0.0f;
  }
  void print(const char* title, uint32_t seed) const {
    std::printf("\n== %s (seed %u) ==\n", title, seed);
    std::printf("house kind first bought at (h:mm):");
    for (int k = 0; k < 13; ++k) {
      auto it = first_kind_.find(k);
      std::printf(" %d=%s", k, it == first_kind_.end() ? "-" : clock_text(it->second).c_str());
    }
    // The player away for hours is paid when it comes back: its figures are the coins per
    // hour since the mark before.
    std::printf(style_ == Style::Idle ? "\ncoins per hour (since the mark before):"
                                      : "\ncoins per hour:");
    for (int h : {1, 3, 6, 12}) std::printf("  at %dh %.0f", h, coins_per_hour(h));
    std::printf(
        "\ndeliveries %d, crates delivered %d, crates lost %d (%.1f %%), crates cost %.0f\n",
        deliveries_, crates_delivered_, crates_lost_,
        crates_delivered_ + crates_lost_ ? 100.0 * crates_lost_ / (crates_delivered_ + crates_lost_)
                                         : 0.0,
        spent_on_crates_);
    std::printf("houses bought %d, land bought %d, trucks bought %d, upgrades bought %d\n",
                houses_bought_, lands_bought_, trucks_bought_, upgrades_bought_);
    std::printf("on the road %.1f s a delivery, %.1f crates kept a delivery\n",
                deliveries_ ? road_seconds_ / deliveries_ : 0.0,
                deliveries_ ? static_cast<double>(crates_delivered_) / deliveries_ : 0.0);
    std::printf("crates kept/lost by material:");
    for (const auto& [m, kl] : by_material_)
      std::printf(" %s %d/%d", m.c_str(), kl.first, kl.second);
    std::printf("\n");
    std::printf("longest stretch in the game with nothing affordable to buy: %.1f min (from %s)\n",
                dead_ / 60, clock_text(dead_from_).c_str());
    if (away_ > 0) std::printf("away from the game %.1f h in all\n", away_ / 3600);
    // One line for scripts/balance's means over seeds.
    auto k12 = first_kind_.find(12);
    std::printf("figures: kind12_h %.3f", k12 == first_kind_.end() ? -1.0 : k12->second / 3600);
    for (int h : {1, 3, 6, 12}) std::printf(" h%d %.0f", h, coins_per_hour(h));
    std::printf(" lost_pct %.2f dead_min %.2f deliveries %d\n",
                crates_delivered_ + crates_lost_
                    ? 100.0 * crates_lost_ / (crates_delivered_ + crates_lost_)
                    : 0.0,
                dead_ / 60, deliveries_);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: hv_balance builder|reckless|trucks|idle [--hours H] [--seed N] [--store "
                 "PATH] [--upgrades TRACKS] [--trucks no] [--drive careful|reckless]\n");
    return 1;
  }
  std::string who = argv[1];
  double hours = 12;
  uint32_t seed = 1;
  std::string store = "/tmp/hv_balance_" + who + ".sqlite3";
  std::string tracks = "carrying,speed,power";
  bool buys_trucks = true;
  std::string drive;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--hours")) hours = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--upgrades")) tracks = argv[i + 1];
    if (!std::strcmp(argv[i], "--trucks")) buys_trucks = std::strcmp(argv[i + 1], "no") != 0;
    if (!std::strcmp(argv[i], "--drive")) drive = argv[i + 1];
    if (!std::strcmp(argv[i], "--seed")) seed = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--store")) store = argv[i + 1];
  }
  const bool trace = std::getenv("HV_BALANCE_TRACE") != nullptr;
  const std::map<std::string, std::pair<Style, const char*>> styles = {
      {"builder", {Style::Builder, "greedy builder, careful driver"}},
      {"reckless", {Style::Reckless, "greedy builder, reckless driver"}},
      {"trucks", {Style::Trucks, "trucks and upgrades first, careful driver"}},
      {"idle", {Style::Idle, "idle: back every three hours for the offline income"}}};
  auto it = styles.find(who);
  if (it == styles.end()) {
    std::fprintf(stderr, "balance: no player %s\n", who.c_str());
    return 1;
  }
  Player p(it->second.first, store, seed);
  p.trace_ = trace;
  for (int t = 0; t < 3; ++t)
    p.tracks_[t] = tracks.find(t == 0   ? "carrying"
                               : t == 1 ? "speed"
                                        : "power") != std::string::npos;
  p.buys_trucks_ = buys_trucks;
  p.drive_ = drive;
  p.play(hours);
  p.print(it->second.second, seed);
  return 0;
}
