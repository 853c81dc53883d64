/*
 * Writes a small garage scene as JSON text and plays it in the test harness. A Catalogue holds the
 * scene's lists, the string helpers turn lists and UI items into JSON, and garage_scene() joins
 * them into one scene. GarageTest writes that text to the test's data folder in SetUp() but starts
 * no game: a test may first write another catalogue, and then calls open(). References in the
 * scene are paths of object names, so renaming an object in a helper call means changing the
 * controller's references as well.
 */
#pragma once
// A garage of plain trucks, one per row of data/trucks.json: the scene the garage tests
// play in.
#include <string>
#include <vector>

#include "core/car_charasteristic.h"
#include "core/content.h"
#include "engine/scene/json.h"
#include "garage/garage_camera.h"
#include "garage/garage_controller.h"
#include "support/content_lists.h"
#include "support/game_harness.h"

namespace garage_test {

// The trucks every player owns from the first visit: the truck table's free rows.
inline std::vector<int> owned_from_start() {
  // Holds the rows' own index values in table order, not their positions among the free rows.
  std::vector<int> out;
  for (const hv::TruckInfo& t : hv::content().trucks)
    if (t.free_from_start) out.push_back(t.index);
  return out;
}

// Scene lists of the test garage. Truck i costs 100 * (i + 1) coins and i + 1 rubies.
struct Catalogue {
  // Must name the entry of cars_type that says "active"; standard() has both at truck 0.
  int car_active = 0;
  bool top_bar = true;  // the top bar makes the persistent object when it wakes
  bool tutorial = false;
  std::vector<std::string> cars_type;
  std::vector<int> price_money, price_ruby;
  std::vector<float> up_carrying, up_speed, up_power;
  static Catalogue standard() {
    // Each turn of the loop adds one entry to every list, so index i means the same truck in all
    // of them. Truck 2, for example, is "blocked" and costs 300 coins or 3 rubies, and each of its
    // upgrades is priced 1000.
    Catalogue c;
    for (int i = 0; i < test::truck_count(); ++i) {
      c.cars_type.push_back(i == 0 ? "active" : "blocked");
      c.price_money.push_back(100 * (i + 1));
      c.price_ruby.push_back(i + 1);
      c.up_carrying.push_back(1000);
      c.up_speed.push_back(1000);
      c.up_power.push_back(1000);
    }
    return c;
  }
};

inline std::string shop_object() {
  // The window starts inactive, so seeing it shown later means that something opened it. The three
  // page names are used twice, in the references and in the children, and must stay equal.
  return R"({"name": "Shop PopUp", "components": {"Canvas": {}, "PopUpShop": {"gl_canvas": {"ref": "Shop PopUp/window"},
     "special": {"ref": "Shop PopUp/window/special"}, "money": {"ref": "Shop PopUp/window/money"},
     "cars": {"ref": "Shop PopUp/window/cars"}}},
   "children": [{"name": "window", "active": false,
                 "children": [{"name": "special"}, {"name": "money"}, {"name": "cars"}]}]})";
}

inline std::string json_list(const std::vector<std::string>& v) {
  // The JSON library adds the quotes and escapes: active and blocked come out as
  // ["active","blocked"]. Being no template, this overload is preferred for lists of strings.
  eng::Json j = v;
  return j.dump();
}
template <class T>
std::string json_list(const std::vector<T>& v) {
  // Starts as an array and not as a bare value, so that an empty list is still written as a list.
  eng::Json j = eng::Json::array();
  for (const T& x : v) j.push_back(x);
  return j.dump();
}

inline std::string button(const std::string& name, int x, int y, const std::string& op,
                          const std::string& child = "") {
  // A click calls the method named by op on the object "garage", so that object must keep its
  // name. Name and op are pasted in as they are and must hold no quotes. The child argument is
  // ready JSON for the children list; left empty, it gives a button without children.
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) +
         R"(, 0], "components": {"RectTransform": {"size": [80, 40]}, "Image": {},
            "Button": {"on_click": [{"target": {"ref": "garage"}, "component": "GarageController", "call": ")" +
         op + R"("}]}}, "children": [)" + child + "]}";
}
inline std::string text(const std::string& name, int x, int y,
                        const std::string& s = "scene text") {
  // The string s goes in unescaped, so a quote or backslash in it would break the scene. As a
  // button's child named "t" it is reached by a path such as ui/but_buy_money/t.
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) +
         R"(, 0], "components": {"RectTransform": {"size": [60, 20]}, "Text": {"text": ")" + s +
         R"("}}})";
}
inline std::string bar(const std::string& name, int y) {
  // Only y varies: the three bars stand at 200, 100 and 0, level with the upgrade button and level
  // text of the same property.
  return R"({"name": ")" + name + R"(", "position": [-500, )" + std::to_string(y) +
         R"(, 0], "components": {"RectTransform": {"size": [100, 10]}, "Image": {"raycast_target": false, "fill_mode": 1}}})";
}

inline std::string garage_scene(const Catalogue& c) {
  std::string cars, icons;
  const std::string n_trucks = std::to_string(test::truck_count());
  for (int i = 0; i < test::truck_count(); ++i) {
    std::string n = std::to_string(i);
    // These references must match the names that the generate blocks make from "car_{n}" and
    // "icon_{n}", counting from 0. Three trucks would give cars/car_0 to cars/car_2. The comma
    // goes before each entry but the first, since JSON allows none at the end.
    cars += std::string(i ? ", " : "") + R"({"ref": "cars/car_)" + n + R"("})";
    icons += std::string(i ? ", " : "") + R"({"ref": "ui/icons/icon_)" + n + R"("})";
  }
  // The top bar and the tutorial each bring their own comma, so the object list stays valid when
  // either is left out. The trucks are generated with a step of zero and so share one place.
  return std::string(R"({"scene": "Garage", "objects": [
  {"name": "Main Camera", "components": {"CameraView": {}, "GarageCamera": {"auto_rotate_speed": 1}}},
  {"name": "cars", "children": [
    {"generate": {"count": )" +
                     n_trucks + R"(, "first": 0, "name": "car_{n}", "grid": [)" + n_trucks +
                     R"(, 1, 1], "step": [0, 0, 0]},
     "object": {"name": "car", "components": {"Shape": {}}}}]},
  )") +
         (c.top_bar ? R"({"name": "UI_end_to_end", "components": {"Canvas": {},
     "EndToEnd": {"t_money": {"ref": "UI_end_to_end/m"}, "t_ruby": {"ref": "UI_end_to_end/r"}}},
   "children": [{"name": "m", "components": {"Text": {}}}, {"name": "r", "components": {"Text": {}}}]},)"
                    : "") +
         R"(
  )" + shop_object() +
         R"(,
  )" + (c.tutorial ? R"({"name": "Tutorial", "components": {"TutorialController": {}}},)" : "") +
         R"(
  {"name": "garage", "position": [4, 0, 2], "components": {"GarageController": {
     "cars": [)" +
         cars + R"(], "icons_type": [)" + icons + R"(],
     "car_active": )" +
         std::to_string(c.car_active) + R"(,
     "cars_type": )" +
         json_list(c.cars_type) + R"(,
     "cars_price_money": )" +
         json_list(c.price_money) + R"(,
     "cars_price_ruby": )" +
         json_list(c.price_ruby) + R"(,
     "carrying_upgrade_price": )" +
         json_list(c.up_carrying) + R"(,
     "speed_upgrade_price": )" +
         json_list(c.up_speed) + R"(,
     "power_upgrade_price": )" +
         json_list(c.up_power) + R"(,
     "spr_blocked": "lock",
     "t_car_price_money": {"ref": "ui/but_buy_money/t"}, "t_car_price_ruby": {"ref": "ui/but_buy_ruby/t"},
     "but_buy_money": {"ref": "ui/but_buy_money"}, "but_buy_ruby": {"ref": "ui/but_buy_ruby"},
     "but_activate": {"ref": "ui/but_activate"}, "but_mercedec": {"ref": "ui/but_mercedec"},
     "but_arrow_left": {"ref": "ui/but_arrow_left"}, "but_arrow_right": {"ref": "ui/but_arrow_right"},
     "t_speed": {"ref": "ui/t_speed"}, "t_cargo": {"ref": "ui/t_cargo"}, "t_power": {"ref": "ui/t_power"},
     "t_car_name": {"ref": "ui/t_car_name"},
     "carrying_progress_bar": {"ref": "ui/bar_carrying"}, "speed_progress_bar": {"ref": "ui/bar_speed"},
     "power_progress_bar": {"ref": "ui/bar_power"},
     "t_carrying_lvl": {"ref": "ui/t_carrying_lvl"}, "t_speed_lvl": {"ref": "ui/t_speed_lvl"},
     "t_power_lvl": {"ref": "ui/t_power_lvl"},
     "t_carrying_upgrade_price": {"ref": "ui/but_carrying_upg/t"},
     "t_speed_upgrade_price": {"ref": "ui/but_speed_upg/t"},
     "t_power_upgrade_price": {"ref": "ui/but_power_upg/t"},
     "but_carrying_upg": {"ref": "ui/but_carrying_upg"}, "but_speed_upg": {"ref": "ui/but_speed_upg"},
     "but_power_upg": {"ref": "ui/but_power_upg"},
     "pop_up_loading": {"ref": "ui/loading"}}}},
  {"name": "ui", "components": {"Canvas": {}}, "children": [
    {"name": "touch_area", "components": {"RectTransform": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
       "Image": {"color": "#00000000"},
       "Button": {"on_press": [{"target": {"ref": "Main Camera"}, "component": "GarageCamera", "call": "RotateController", "args": [true]}]}}},
    )" + button("but_buy_money", 0, -300, "But_Buy_Money", text("t", 0, 0)) +
         ",\n" + button("but_buy_ruby", 100, -300, "But_Buy_Ruby", text("t", 0, 0)) + ",\n" +
         button("but_activate", 200, -300, "But_Activate") + ",\n" +
         button("but_arrow_left", -600, 0, "But_Arrow_Left") + ",\n" +
         button("but_arrow_right", 600, 0, "But_Arrow_Right") + ",\n" +
         button("but_mercedec", 500, 300, "But_GoMap") + ",\n" +
         button("but_go_map", 600, 300, "But_GoMap") + ",\n" +
         button("but_carrying_upg", -300, 200, "But_Carrying_Upgrade", text("t", 0, 0)) + ",\n" +
         button("but_speed_upg", -300, 100, "But_Speed_Upgrade", text("t", 0, 0)) + ",\n" +
         button("but_power_upg", -300, 0, "But_Power_Upgrade", text("t", 0, 0)) + ",\n" +
         text("t_speed", -500, 250) + ",\n" + text("t_cargo", -500, 150) + ",\n" +
         text("t_power", -500, 50) + ",\n" + text("t_car_name", 0, 300) + ",\n" +
         text("t_carrying_lvl", -400, 200) + ",\n" + text("t_speed_lvl", -400, 100) + ",\n" +
         text("t_power_lvl", -400, 0) + ",\n" + bar("bar_carrying", 200) + ",\n" +
         bar("bar_speed", 100) + ",\n" + bar("bar_power", 0) + R"(,
    {"name": "icons", "children": [
      {"generate": {"count": )" +
         n_trucks + R"(, "first": 0, "name": "icon_{n}", "grid": [)" + n_trucks +
         R"(, 1, 1], "step": [0, 0, 0]},
       "object": {"name": "icon", "components": {"RectTransform": {"size": [10, 10]}, "Image": {"raycast_target": false}}}}]},
    {"name": "loading", "active": false}
  ]}]})";
}

// The test garage in a game of the harness, with the real persistent object's template.
class GarageTest : public test::GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    // The files are put in place before a game starts, because open() loads the garage from them.
    copy_real("templates/GameController.json");
    data().write("build.json", R"({"scenes": ["Map", "Garage"]})");
    // An empty town is enough for leaving the garage: the scene change needs a scene to load, not
    // its content.
    data().write("scenes/Map.json", R"({"scene": "Map", "objects": []})");
    write_garage(Catalogue::standard());
  }

  // Call it before open(), which starts the game from this file.
  void write_garage(const Catalogue& c) { data().write("scenes/Garage.json", garage_scene(c)); }
  // The game stopped and its store file gone.
  void wipe() {
    // The game stops first, so that nothing it may save while closing outlives the wipe.
    close();
    wipe_store();
  }
  // Starts the game in the garage as a new process would (class-wide values at their
  // launch values), with a wallet.
  void open(float money = 0, float ruby = 10) {
    // Closing first lets a test call open() again to play a restart; the store is kept, so saved
    // progress carries over unless wipe() is called.
    close();
    start({.scene = "Garage", .lang = ""});
    // The wallet is set after start(), so that it replaces whatever the launch put there, and
    // before the two frames, so that they already run with it.
    hv::GameController::money = money;
    // With the standard catalogue the default 10 rubies just pay for truck 9, which costs 9 + 1,
    // while 0 coins pay for none.
    hv::GameController::ruby = ruby;
    run("frames 2");
  }
  void close() {
    // The class-wide values are reset only once the game that uses them has stopped.
    stop();
    reset_class_values();
  }
  // A query's value; the command must succeed.
  eng::Json query(const std::string& line) {
    // A failed command is recorded with its output, but the function goes on to parse the reply.
    // The reply is expected to be a JSON object with the result under "value".
    EXPECT_TRUE(try_run(line)) << printed();
    return eng::Json::parse(printed())["value"];
  }
  // Looked up at each call, because open() starts a new game; a reference kept from before it
  // would point into the old one.
  hv::GarageController& g() { return must_find_first<hv::GarageController>(); }
  hv::CarCharasteristic& table() { return game_part<hv::CarCharasteristic>(); }
  // Inside the class, text() means the harness's reader, which hides the scene builder of the same
  // name above.
  std::string text_of(const std::string& path) { return text(path); }
  eng::PrefStore& store() { return prefs(); }
  // Whether the shop window stands open on its coin page.
  bool shop_on_coin_page() {
    // The window being shown is not enough, as it could stand on the special page.
    return shown("Shop PopUp/window") && shown("Shop PopUp/window/money") &&
           !shown("Shop PopUp/window/special");
  }
  bool shop_untouched() { return !shown("Shop PopUp/window"); }
};

}  // namespace garage_test
