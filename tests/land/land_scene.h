#pragma once
// A small town of the land tests: two territories, three plots outside them, the real
// territory, offline and shop windows and the real persistent object.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "land/offline_gross.h"
#include "land/territory_clear_controller.h"
#include "land/territory_controller.h"
#include "support/game_harness.h"
#include "town/house_controller.h"

namespace land_test {

// What each territory of the test town is set to in the scene.
struct Land {
  float price = 1000;
  float minutes = 90;
  int ruby_price = 20;
};

using test::quoted;

inline std::string plot(int id, const std::string& path) {
  std::string n = std::to_string(id);
  return R"({"name": "Place_)" + n + R"(", "components": {"HouseController": {"house_id": )" + n +
         R"(, "plant_active": true, "house_obj": {"template": "hut"},
      "t_revenue": {"ref": ")" +
         path + R"(/t_revenue"}}},
    "children": [{"name": "t_revenue", "components": {"Text": {"text": "0"}}}]})";
}

// A territory with its plots, decoration and buttons, laid out on a plain screen canvas.
inline std::string territory(int t, const Land& l, const std::vector<int>& plots, int x) {
  std::string name = "Территория " + std::to_string(t);
  std::string c = name + "/land_canvas/";
  std::string houses, kids;
  for (int id : plots) {
    houses += std::string(houses.empty() ? "" : ", ") + R"({"ref": ")" + name + "/Place_" +
              std::to_string(id) + R"("})";
    kids += plot(id, name + "/Place_" + std::to_string(id)) + ",\n";
  }
  auto button = [&](const char* b, const char* op, const char* label) {
    return std::string(R"({"name": ")") + b + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "active": false,
        "components": {"RectTransform": {"size": [200, 80]}, "Image": {},
          "Button": {"on_click": [{"target": {"ref": ")" +
           name + R"("}, "component": "TerritoryController", "call": ")" + op + R"("}]}},
        "children": [{"name": ")" +
           label + R"(", "components": {"RectTransform": {"size": [180, 60]},
          "Text": {}}}]})";
  };
  return R"({"name": ")" + name + R"(", "components": {"TerritoryController": {
      "territory_id": )" +
         std::to_string(t) + R"(, "houses": [)" + houses + R"(],
      "price": )" +
         std::to_string(l.price) + R"(, "time": )" + std::to_string(l.minutes) +
         R"(, "ruby_price": )" + std::to_string(l.ruby_price) + R"(,
      "decor": {"ref": ")" +
         name + R"(/decor"},
      "but_buy": {"ref": ")" +
         c + R"(but_buy"}, "but_skip": {"ref": ")" + c + R"(but_skip"},
      "t_price": {"ref": ")" +
         c + R"(but_buy/t_price"}, "t_time": {"ref": ")" + c + R"(but_skip/t_time"},
      "t_ruby_price": {"ref": "territory_pop_up/panel/but_reward/t_ruby_price"},
      "territory_pop_up": {"ref": "territory_pop_up"},
      "but_ok": {"ref": "territory_pop_up/panel/but_ok"},
      "but_reward": {"ref": "territory_pop_up/panel/but_reward"},
      "ui_buy_plant_from_anim": {"ref": "territory_pop_up/panel"},
      "ui_fade_buy_plant_popup": {"ref": "territory_pop_up/fade"}}},
    "children": [)" +
         kids + R"({"name": "decor"},
      {"name": "land_canvas", "components": {"Canvas": {}}, "children": [
        )" +
         button("but_buy", "But_Buy", "t_price") + ",\n" +
         button("but_skip", "But_PopUp_Open", "t_time") + "]}]}";
}

inline std::string town_scene(const Land& one, const Land& two) {
  std::string houses;
  for (const char* p : {"Place_0", "Place_1", "Place_2", "Территория 1/Place_5",
                        "Территория 1/Place_6", "Территория 2/Place_7"})
    houses += std::string(houses.empty() ? "" : ", ") + R"({"ref": ")" + p + R"("})";
  return R"({"scene": "Map", "objects": [
    {"name": "UI_end_to_end", "components": {"EndToEnd": {}}},
    {"name": "SceneController", "components": {"TerritoryClearController": {
      "t_pop_up_time": {"ref": "territory_pop_up/panel/t_pop_up_time"},
      "t_header": {"ref": "territory_pop_up/panel/t_header"},
      "img_progress_bar": {"ref": "territory_pop_up/panel/bar_back/img_progress_bar"}}}},
    {"name": "Shop PopUp", "components": {"PopUpShop": {"gl_canvas": {"ref": "Shop PopUp/window"},
      "special": {"ref": "Shop PopUp/window/special"}, "money": {"ref": "Shop PopUp/window/money"},
      "cars": {"ref": "Shop PopUp/window/cars"}}},
     "children": [{"name": "window", "active": false, "children": [
       {"name": "special"}, {"name": "money"}, {"name": "cars"}]}]},
    )" + plot(0, "Place_0") +
         ",\n" + plot(1, "Place_1") + ",\n" + plot(2, "Place_2") + ",\n" +
         territory(1, one, {5, 6}, -300) + ",\n" + territory(2, two, {7}, 300) + R"(,
    {"template": "territory_pop_up"},
    {"template": "offline_gross", "components": {"OfflineGross": {"houses": [)" +
         houses + R"(]}}}
  ]})";
}

// The small town above in a game of the harness: its own data folder with the real
// persistent object, territory popup and offline window.
class LandTest : public test::GameHarness {
 public:
  void SetUp() override {
    GameHarness::SetUp();
    for (const char* f : {"templates/GameController.json", "templates/territory_pop_up.json",
                          "templates/offline_gross.json", "settings.json"})
      copy_real(f);
    data().write("templates/hut.json", R"({"name": "hut"})");
    data().write("build.json", R"({"scenes": ["Map"]})");
    write_town();
  }

  void write_town(const Land& one = {}, const Land& two = {1500, 30, 5}) {
    data().write("scenes/Map.json", town_scene(one, two));
  }
  // A player who finished the tutorial, with a wallet.
  void seed_player(float money, float ruby) {
    seed([&](eng::PrefStore& p) {
      p.set_int("tutorial_complite", 1);
      p.set_float("money", money);
      p.set_float("ruby", ruby);
    });
  }
  // Starts the game on the town; the wallet comes from the store.
  void start() { GameHarness::start({.frames = 1}); }
  // Whole seconds of game time, one frame each: one territory tick per frame.
  void ticks(int n) { frames(n, 1.0f); }
  // Waits until a wall-clock second has just begun, so that the next few hundred
  // milliseconds of stamping and reading back see whole seconds only.
  static void align_to_second() {
    using namespace std::chrono;
    for (;;) {
      double t = duration<double>(system_clock::now().time_since_epoch()).count();
      double frac = t - static_cast<double>(static_cast<int64_t>(t));
      if (frac < 0.05) return;
      std::this_thread::sleep_for(duration<double>(1.0 - frac + 0.005));
    }
  }

  hv::TerritoryController& land(int t) {
    return must_find<hv::TerritoryController>(test::territory(t));
  }
  hv::TerritoryClearController& clear() {
    return must_find<hv::TerritoryClearController>("SceneController");
  }
  hv::OfflineGross& offline() { return must_find<hv::OfflineGross>("pop_up_offline_gross"); }
  using GameHarness::house;
  hv::HouseController& house(const std::string& path) {
    return must_find<hv::HouseController>(path);
  }
};

inline const std::string kOne = "Территория 1";
inline const std::string kTwo = "Территория 2";
inline const std::string kPop = "territory_pop_up/panel/";

}  // namespace land_test
