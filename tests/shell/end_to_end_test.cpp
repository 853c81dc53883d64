// The top bar through the driver: one persistent game object for the whole run, the
// wallet shown in whole units, the truck picture, and scene changes that keep both.
#include <sstream>
#include <vector>

#include "engine/scene/json.h"
#include "support/game_harness.h"

namespace {

// Builds the top bar's object as JSON, with back as its scene_back_name. The refs are paths from
// the root, so renaming the root or a child means changing them too. The loading child starts
// inactive, so seeing it active later proves that the scene change switched it on.
std::string bar(const std::string& back) {
  return R"({"name": "UI_end_to_end", "components": {"Canvas": {},
     "EndToEnd": {"t_money": {"ref": "UI_end_to_end/m"}, "t_ruby": {"ref": "UI_end_to_end/r"},
                  "pop_up_loading": {"ref": "UI_end_to_end/loading"}, "scene_back_name": ")" +
         back + R"(",
                  "spr_cars": [{"ref": "UI_end_to_end/car_0"}, {"ref": "UI_end_to_end/car_1"}]}},
     "children": [{"name": "m", "components": {"Text": {}}}, {"name": "r", "components": {"Text": {}}},
                  {"name": "loading", "active": false}, {"name": "car_0"}, {"name": "car_1"}]})";
}

class EndToEndTest : public test::GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    // The real persistent object's template, with two tiny scenes around it.
    copy_real("templates/GameController.json");
    data().write("build.json", R"({"scenes": ["Map", "Garage"]})");
    data().write("scenes/Map.json", R"({"scene": "Map", "objects": [)" + bar("Map") + "]}");
    // Garage's bar also gets "Map" as its back name, the scene the wallet test expects after
    // But_Map.
    data().write("scenes/Garage.json", R"({"scene": "Garage", "objects": [)" + bar("Map") + "]}");
  }
  // One run of the game with the script; its printed lines.
  std::vector<eng::Json> play(const std::string& script) {
    start({.lang = ""});
    run(script);
    std::istringstream in(printed());
    stop();
    std::vector<eng::Json> lines;
    // Each printed line must be a complete JSON value, since it is parsed alone.
    for (std::string l; std::getline(in, l);) lines.push_back(eng::Json::parse(l));
    return lines;
  }
};

TEST_F(EndToEndTest, WalletInWholeUnitsOneGameObjectAcrossScenes) {
  // The fractions tell cutting from rounding: 99.9 must show as 99, not 100, and 0.5 as 0. Car id
  // 1 must show car_1 and hide car_0.
  seed([](eng::PrefStore& p) {
    p.set_float("money", 99.9f);
    p.set_float("ruby", 0.5f);
    p.set_int("active_car_id", 1);
  });
  auto lines = play(R"(frames 2
text UI_end_to_end/m
text UI_end_to_end/r
active UI_end_to_end/car_0
active UI_end_to_end/car_1
call UI_end_to_end EndToEnd But_Change_Car
active UI_end_to_end/loading
wait 0.7
scene
text UI_end_to_end/m
call UI_end_to_end EndToEnd But_Map
wait 0.7
scene
)");
  // Only the text, active and scene commands print, eight in all. A wrong count stops the test
  // here, before the indexing below.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0]["value"], "99");
  EXPECT_EQ(lines[1]["value"], "0");
  EXPECT_EQ(lines[2]["value"], false);
  EXPECT_EQ(lines[3]["value"], true);
  EXPECT_EQ(lines[4]["value"], true) << "the loading screen shows during the change";
  EXPECT_EQ(lines[5]["value"], "Garage");
  EXPECT_EQ(lines[6]["value"], "99") << "the wallet is kept in memory, not read again";
  EXPECT_EQ(lines[7]["value"], "Map");
}

TEST_F(EndToEndTest, SecondSceneFindsTheFirstGameObject) {
  start({.lang = ""});
  hv::GameApp& app = this->app();
  eng::ObjRef first(app.world().find("GameController"));
  ASSERT_TRUE(first);
  app.world().load_scene("Garage");
  app.frame(1.0f / 60);
  app.world().load_scene("Map");
  app.frame(1.0f / 60);
  int count = 0;
  // Adds 1 for each root of that name. The count alone would miss a replaced object, so the
  // identity is compared too.
  for (eng::Object* r : app.world().roots()) count += r->name() == "GameController";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(app.world().find("GameController"), first.get());
}

}  // namespace
