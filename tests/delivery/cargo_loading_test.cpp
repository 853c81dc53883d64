// Loading a delivery onto the truck at the start of a road: the carried material's cargo
// model, the crates that were bought, the snapshot a restart brings back, and bad records.
#include <algorithm>

#include "core/resource_catalogue.h"
#include "support/content_lists.h"
#include "support/game_harness.h"
#include "town/resource_shop_controller.h"

namespace {

using DeliveryTest = test::GameHarness;

using hv::CargoController;

// Which cargo objects stand shown on the truck, and which crates of a material.
struct Bed {
  std::vector<std::string> shown_cargo;
  std::vector<int> shown_crates;
};
Bed bed(eng::World& w, const std::string& material) {
  Bed b;
  for (const hv::ResourceInfo& r : hv::resource_catalogue()) {
    eng::Object* o = w.find_any(std::string(r.cargo_object));
    if (o && o->active_self()) b.shown_cargo.emplace_back(r.cargo_object);
  }
  const hv::ResourceInfo* row = hv::resource_by_code(material);
  for (int n = 1; row && n <= row->crate_count; ++n)
    if (eng::Object* c = w.find_any(std::string(row->crate_prefix) + std::to_string(n));
        c && c->active_self())
      b.shown_crates.push_back(n);
  return b;
}
bool logged(const std::string& line) {
  const auto& lines = eng::log_lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
std::vector<int> one_to(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

TEST_F(DeliveryTest, ABoughtDeliveryShowsItsCargoModelWithTheBoughtCrates) {
  struct Case {
    const char* material;
    int count;
    const char* cargo;
    std::vector<int> crates;  // crates still on the truck
  };
  const Case cases[] = {
      {"brick", 0, "cargo_brick", {}},  // a free delivery with no crate: all forty go
      {"furniture", 3, "cargo_furniture", {1, 2, 3}},  // the model holds three: none goes
      {"cement", 12, "cargo_cement", one_to(12)},      // 13 and 14 go
      {"wood", 20, "cargo_woods", one_to(20)},         // the one row whose names differ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    start_road("Road_2", c.material, c.count);
    Bed b = bed(world(), c.material);
    EXPECT_EQ(b.shown_cargo, std::vector<std::string>{c.cargo});
    EXPECT_EQ(b.shown_crates, c.crates);
    EXPECT_EQ(CargoController::curr_res_count, c.count);
    EXPECT_TRUE(eng::log_contains("save_res"));
    // Each hidden crate is named in the log.
    const hv::ResourceInfo* row = hv::resource_by_code(c.material);
    for (int n = c.count + 1; n <= row->crate_count; ++n)
      EXPECT_TRUE(logged(std::string(row->crate_prefix) + std::to_string(n))) << n;
  }
}

// The whole way in: a purchase in the town's resource shop sends the truck to a road
// with the material and count just bought.
TEST_F(DeliveryTest, APurchaseInTheShopLoadsTheRoadWithThatCargo) {
  seed([](eng::PrefStore& p) {
    p.set_float("money", 1000);
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
    p.set_int("house_1_house_buying", 1);
    p.set_int("house_1_plant_active", 1);
    p.set_int("house_1_buying_house_id", 1);
    p.set_int("house_1_all_need_res", 1);
    p.set_string("house_1_need_res_name_0", "Кирпич");
    p.set_string("house_1_need_res_id_0", "brick");
    p.set_int("house_1_need_res_count_0", 30);
    p.set_int("house_1_res_id_0", 5);
  });
  start();
  hv::ResourceShopController::house_id = 1;
  run("wait 0.5\ncall SceneController ResourceShopController Settings 0\nwait 1");
  for (int i = 0; i < 12; ++i) run("click pop_up_res_shop/panel/but_plus");
  run("click pop_up_res_shop/panel/but_buy_money\nwait 0.5");
  const std::string road = scene();
  const auto roads = test::road_scenes();
  EXPECT_NE(std::find(roads.begin(), roads.end(), road), roads.end()) << road;
  EXPECT_EQ(prefs().get_string("last_road"), road);
  Bed b = bed(world(), "brick");
  EXPECT_EQ(b.shown_cargo, std::vector<std::string>{"cargo_brick"});
  EXPECT_EQ(b.shown_crates, one_to(12));
  EXPECT_EQ(CargoController::curr_res_count, 12);
  EXPECT_EQ(CargoController::house_id, 1);
  EXPECT_EQ(prefs().get_int("load_res_count"), 12);
  EXPECT_EQ(prefs().get_int("curr_res_count"), 12);
  // The destination model at the finish is the building site of the unbuilt house.
  EXPECT_NE(world().find("Стройка(Clone)"), nullptr);
}

TEST_F(DeliveryTest, ARestartingRoadTakesTheCountsFromTheSnapshotAndClearsTheFlag) {
  seed([](eng::PrefStore& p) {
    p.set_int("restart", 1);
    p.set_int("load_res_count", 10);
    p.set_int("curr_res_count", 10);
  });
  start_road("Road_1", "brick", 4);  // the record says 4; the run being restarted had 10
  EXPECT_EQ(CargoController::load_res_count, 10);
  EXPECT_EQ(CargoController::curr_res_count, 10);
  EXPECT_EQ(prefs().get_int("restart"), 0);
  EXPECT_TRUE(eng::log_contains("load_res"));
  EXPECT_FALSE(eng::log_contains("save_res"));
  EXPECT_EQ(bed(world(), "brick").shown_crates, one_to(10));

  // The next normal start takes a new snapshot.
  CargoController::load_res_count = 7;
  CargoController::curr_res_count = 5;
  run("call GameController CargoController Load_Resource");
  EXPECT_EQ(prefs().get_int("load_res_count"), 7);
  EXPECT_EQ(prefs().get_int("curr_res_count"), 5);

  // A flag that is neither 0 nor 1 does neither.
  prefs().set_int("restart", 2);
  CargoController::load_res_count = CargoController::curr_res_count = 3;
  eng::clear_log_lines();
  run("call GameController CargoController Load_Resource");
  EXPECT_EQ(CargoController::load_res_count, 3);
  EXPECT_EQ(prefs().get_int("load_res_count"), 7);
  EXPECT_EQ(prefs().get_int("restart"), 2);
  EXPECT_FALSE(eng::log_contains("save_res"));
  EXPECT_FALSE(eng::log_contains("load_res"));
}

TEST_F(DeliveryTest, AnUnknownMaterialLeavesTheTruckAsItsModelHasIt) {
  for (const char* name : {"gold", "Brick", ""}) {
    SCOPED_TRACE(name);
    bought(name, 5);
    start({.scene = "Road_3"});
    run("frames 1");  // loaded, before every load in one bed pushes the others about
    EXPECT_EQ(bed(world(), "brick").shown_cargo.size(), static_cast<size_t>(hv::resource_count()));
    EXPECT_EQ(bed(world(), "brick").shown_crates, one_to(40));
    EXPECT_EQ(prefs().get_int("load_res_count"), 5);  // the snapshot is still taken
    EXPECT_EQ(eng::log_contains("is no material"), std::string(name) != "") << name;
  }
}

TEST_F(DeliveryTest, APartMissingFromTheTruckIsNamedOnceAndTheRestIsLoaded) {
  start_road("Road_1", "cement", 12);
  // A truck model without its tile load and without the last cement crate.
  world().destroy(world().find_any("cargo_tile"));
  world().destroy(world().find_any("cement_14"));
  run("frames 1");
  eng::clear_log_lines();
  CargoController::load_res_count = 10;
  run("call GameController CargoController Load_Resource");
  EXPECT_TRUE(eng::log_contains("the truck has no cargo_tile, cement_14"));
  Bed b = bed(world(), "cement");
  EXPECT_EQ(b.shown_cargo, std::vector<std::string>{"cargo_cement"});
  EXPECT_EQ(b.shown_crates, one_to(10));
  // A count below zero hides every crate and asks for no crate 0.
  CargoController::load_res_count = -2;
  eng::clear_log_lines();
  run("call GameController CargoController Load_Resource");
  EXPECT_TRUE(bed(world(), "cement").shown_crates.empty());
  EXPECT_FALSE(eng::log_contains("cement_0"));
  EXPECT_FALSE(eng::log_contains("cement_-1"));
}

}  // namespace
