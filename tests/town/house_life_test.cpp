// The house record across starts of the town: construction, level-up, earnings,
// the catch-up after a delivery, and records that do not fit.
#include <algorithm>

#include "core/resource_catalogue.h"
#include "core/time_stamp.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/json.h"
#include "support/game_harness.h"
#include "support/saved_records.h"
#include "town/house_build_controller.h"
#include "town/house_controller.h"

namespace {

using hv::GameController;
using TownTest = test::GameHarness;

// Plot 1 bought as kind 2 with two requirements, `have` of each delivered.
void store_site(eng::PrefStore& p, int have0, int have1) {
  std::string k = "house_1_";
  p.set_int("tutorial_complite", 1);
  p.set_int(k + "house_buying", 1);
  p.set_int(k + "house_build", 0);
  p.set_int(k + "plant_active", 1);
  p.set_int(k + "buying_house_id", 2);
  p.set_int(k + "builder_lvl", 1);
  p.set_float(k + "revenue_per_sec", 4.0f);
  p.set_int(k + "all_need_res", 2);
  test::store_requirement(p, 1, 0, "Доска", "wood", 0, 12, have0);
  test::store_requirement(p, 1, 1, "Кирпич", "brick", 5, 14, have1);
}

int model_children(eng::Object& plot) {
  int n = 0;
  for (size_t i = 0; i < plot.child_count(); ++i)
    if (eng::Object* c = plot.child(i); c && c->name() == "house_kind_2(Clone)") ++n;
  return n;
}

TEST_F(TownTest, DeliveredCratesTurnTheSiteIntoAHouseAtTheNextStart) {
  seed([](eng::PrefStore& p) { store_site(p, 3, 14); });
  start();
  run("wait 5");
  // One requirement open: the site stays.
  EXPECT_FALSE(house(1).house_build);
  EXPECT_TRUE(world().find("Place_1/builder_props"));
  EXPECT_TRUE(world().find(test::site(1) + "but_pop_up_build_house"));
  // The road's finish adds the delivered crates in the store while the town is away.
  stop();
  seed([](eng::PrefStore& p) { p.set_int("house_1_curr_res_count_0", 3 + 9); });
  start();
  run("wait 0.3");
  eng::Object* plot = world().find("Place_1");
  auto* cam = world().find("Main Camera")->get<eng::CameraView>();
  EXPECT_FALSE(house(1).house_build);  // the construction plays first
  EXPECT_FALSE(world().find("Place_1/site_canvas"));
  run("wait 0.5");
  EXPECT_NEAR(cam->orthographic_size, 35.0f, 1.0f);
  run("wait 4");
  hv::HouseController& h = house(1);
  EXPECT_TRUE(h.house_build);
  EXPECT_EQ(model_children(*plot), 1);
  EXPECT_FALSE(world().find("Place_1/builder_props"));
  EXPECT_NEAR(cam->orthographic_size, 50.0f, 0.01f);
  EXPECT_EQ(prefs().get_int("house_1_house_build"), 1);
  EXPECT_FLOAT_EQ(h.revenue_in_sec, 4.0f);  // the stored rate stands
  // Requirements for level 2, drawn at level 1: three basic materials.
  EXPECT_EQ(h.all_need_res, 3);
  EXPECT_EQ(h.house_lvl, 1);
  for (int a : h.res_id) EXPECT_LT(a, hv::kBasicResourcesKnown);
  EXPECT_TRUE(world().find(test::site(1) + "but_money_give"));
  // The next start builds the model at once, with no second construction.
  start();
  run("wait 1");
  EXPECT_EQ(model_children(*world().find("Place_1")), 1);
  EXPECT_TRUE(house(1).house_build);
}

// The last crates credited before a launch: the house goes up once the title screen has
// handed over to the town, where the player sees it, not under the title.
TEST_F(TownTest, AHouseFinishedAtLaunchGoesUpWhenTheTitleScreenHasGone) {
  seed([](eng::PrefStore& p) {
    store_site(p, 12, 14);
    p.set_int("tutorial_stage", 999);
  });
  const int stings = eng::audio_play_count("construction");
  start({.intro = true});
  seconds(5);
  EXPECT_FALSE(house(1).house_build) << "nothing plays under the title screen";
  EXPECT_EQ(eng::audio_play_count("construction"), stings);
  EXPECT_TRUE(world().find("Place_1/builder_props"));
  run("click Intro/intro/img_play/but_play");
  seconds(1.5f);  // the title slides away
  EXPECT_FALSE(house(1).house_build);
  seconds(5);
  EXPECT_TRUE(house(1).house_build);
  EXPECT_EQ(eng::audio_play_count("construction"), stings + 1);
  EXPECT_EQ(model_children(*world().find("Place_1")), 1);
}

TEST_F(TownTest, ThreeMetRequirementsRaiseTheLevelAndDoubleTheRateWithoutAnimation) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_complite", 1);
    test::store_built_house(p, 2, 3, 7.0f);
    p.set_int("2house_lvl", 2);
    p.set_int("house_2_all_need_res", 3);
    test::store_requirement(p, 2, 0, "Доска", "wood", 0, 10, 10);
    test::store_requirement(p, 2, 1, "Мебель", "furniture", 10, 2, 2);
    test::store_requirement(p, 2, 2, "Краска", "paint", 15, 8,
                            9);  // more than needed counts as met
  });
  start();
  hv::HouseController& h = house(2);
  EXPECT_EQ(h.house_lvl, 3);
  EXPECT_FLOAT_EQ(h.revenue_in_sec, 14.0f);
  EXPECT_EQ(prefs().get_int("2house_lvl"), 3);
  EXPECT_FLOAT_EQ(prefs().get_float("house_2_revenue_per_sec"), 14.0f);
  EXPECT_EQ(h.curr_res_count, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_GE(h.res_id[1], hv::kFirstUpgradeResource);  // level 3 asks upgrade materials
  EXPECT_EQ(world().running_sequences(), 4u)
      << "earnings of the two built houses, the camera, and the level-up the scene binds";
  // The level-up is heard, and its badge shows over the house.
  value("sounds");
  seconds(2.0f);
  const eng::Json heard = value("sounds");
  EXPECT_NE(std::find(heard.begin(), heard.end(), "level_up"), heard.end()) << heard.dump();
  EXPECT_TRUE(shown(test::plot(2) + "/canvas_new_level/badge"));
  // Two met of three: nothing changes at the next start.
  stop();
  seed([](eng::PrefStore& p) {
    p.set_int("house_2_curr_res_count_0", 999);
    p.set_int("house_2_curr_res_count_1", 999);
  });
  start();
  EXPECT_EQ(house(2).house_lvl, 3);
  EXPECT_FLOAT_EQ(house(2).revenue_in_sec, 14.0f);
}

TEST_F(TownTest, EarningsArriveEveryTenSecondsAsFortyTimesTheRate) {
  seed([](eng::PrefStore& p) {
    test::store_built_house(p, 0, 0, 1.5f);
    // One open requirement: a house with none would go up a level at start.
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Доска", "wood", 0, 10, 0);
  });
  start();
  hv::HouseController& h = house(0);
  auto* bar =
      world().find(test::site(0) + "but_money_give/bar/img_back_revenue")->get<eng::Image>();
  seconds(9.0f);
  EXPECT_FLOAT_EQ(h.revenue, 0.0f);
  EXPECT_NEAR(bar->fill, 0.9f, 1e-5f);
  EXPECT_FLOAT_EQ(h.curr_revenue, 27.0f);
  seconds(1.0f);
  EXPECT_FLOAT_EQ(h.revenue, 60.0f);
  EXPECT_FLOAT_EQ(bar->fill, 0.0f);
  EXPECT_FLOAT_EQ(prefs().get_float("house_0revenue"), 60.0f);
  EXPECT_EQ(value("text " + test::site(0) + "but_money_give/t_revenue"), "60");
  // Collect at second 5: the wallet gains what is collectable; the cycle's part still comes.
  seconds(5.0f);
  GameController::money = 100;
  run("click " + test::site(0) + "but_money_give");
  EXPECT_FLOAT_EQ(GameController::money, 160.0f);
  EXPECT_FLOAT_EQ(h.revenue, 0.0f);
  seconds(5.0f);
  EXPECT_FLOAT_EQ(h.revenue, 60.0f);
  // Nothing to collect: nothing changes.
  h.revenue = 0;
  h.But_MoneyGive();
  EXPECT_FLOAT_EQ(GameController::money, 160.0f);
}

struct AwayCase {
  const char* name;
  double seconds_away;     // from the stamp of the delivery's purchase to the town's start
  double left_after;       // the game was left this long after the stamp; -1: never
  float credited_seconds;  // earned at the plain rate
};
class CatchUp : public TownTest, public ::testing::WithParamInterface<AwayCase> {};

// The whole time on the road counts, hours included, capped at the offline window's three
// hours; what came after the game was left is the offline window's, never paid twice.
TEST_P(CatchUp, CreditsTheWholeTimeAwayOnce) {
  const AwayCase& c = GetParam();
  const eng::DateTime bought = eng::clock_now();
  seed([&](eng::PrefStore& p) {
    test::store_built_house(p, 0, 0, 2.0f);
    p.set_float("house_0revenue", 10.0f);
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Доска", "wood", 0, 10, 0);
    p.set_string("House_Revenue_Save0", eng::format_stamp(bought));
    if (c.left_after != -1)
      p.set_string("LastSession",
                   eng::format_stamp(eng::epoch_to_local(eng::local_to_epoch(bought) +
                                                         static_cast<int64_t>(c.left_after))));
  });
  eng::clock_advance(c.seconds_away);
  start();
  EXPECT_FLOAT_EQ(house(0).revenue, 10.0f + 2.0f * c.credited_seconds);
  EXPECT_FALSE(prefs().has("House_Revenue_Save0"));
}
INSTANTIATE_TEST_SUITE_P(
    Away, CatchUp,
    // As found: one hour exactly credited nothing while 59 min 59 s credited 3599 s.
    ::testing::Values(AwayCase{"h1", 3600, -1, 3600}, AwayCase{"m59s59", 3599, -1, 3599},
                      AwayCase{"h2m5s10", 2 * 3600 + 310, -1, 7510},
                      AwayCase{"h5_capped", 5 * 3600, -1, 3 * 3600},
                      AwayCase{"left_after_m10", 2 * 3600, 600, 600},
                      AwayCase{"left_before_the_stamp", 1800, -60, 1800},
                      AwayCase{"clock_back", -500, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Play stamps "LastSession" every few seconds; a stamp of this run is no leaving of the
// game, so it never cuts the time on the road short. The run before's last stamp does.
TEST_F(TownTest, ThisRunsOwnStampsDoNotCutTheTimeOnTheRoad) {
  const eng::DateTime left = eng::clock_now();
  seed([&](eng::PrefStore& p) { p.set_string("LastSession", eng::format_stamp(left)); });
  eng::clock_advance(100);
  start();
  hv::write_time_stamp("House_Revenue_Save0");
  eng::clock_advance(600);
  hv::write_time_stamp("LastSession");  // as the periodic save writes it
  eng::clock_advance(60);
  auto on_road = hv::seconds_since_stamp_until_left("House_Revenue_Save0");
  ASSERT_TRUE(on_road.has_value());
  EXPECT_DOUBLE_EQ(*on_road, 660.0);
  // A stamp from before this run, after the delivery's: the game was left there.
  prefs().set_string("House_Revenue_Save0",
                     eng::format_stamp(eng::epoch_to_local(eng::local_to_epoch(left) - 30)));
  on_road = hv::seconds_since_stamp_until_left("House_Revenue_Save0");
  ASSERT_TRUE(on_road.has_value());
  EXPECT_DOUBLE_EQ(*on_road, 30.0);
}

TEST_F(TownTest, AStampThatCannotBeParsedCreditsNothingAndGoes) {
  seed([](eng::PrefStore& p) {
    test::store_built_house(p, 0, 0, 2.0f);
    p.set_string("House_Revenue_Save0", "yesterday at noon");
  });
  start();
  EXPECT_FLOAT_EQ(house(0).revenue, 0.0f);
  EXPECT_FALSE(prefs().has("House_Revenue_Save0"));
}

TEST_F(TownTest, VipPlotIsBuiltOnItsFirstStartAndLoadsItsKeysAfterwards) {
  start();
  hv::HouseController& v = house(33);
  EXPECT_TRUE(v.house_build);
  EXPECT_EQ(v.all_need_res, 3);
  EXPECT_EQ(prefs().get_int("house_33_house_buying"), 1);
  EXPECT_TRUE(world().find("Place_33/vip_house"));
  std::vector<std::string> first = v.need_res_name;
  start();
  EXPECT_EQ(house(33).need_res_name, first);  // loaded, not drawn again
  seconds(10.0f);
  EXPECT_GT(house(33).revenue, 0.0f);
}

TEST_F(TownTest, FlagsAndRecordsThatDoNotFitLeaveThePlotAsTheSceneMadeIt) {
  seed([](eng::PrefStore& p) {
    // Not bought: every other key of the plot is ignored.
    p.set_int("house_3_house_buying", 0);
    p.set_int("house_3_house_build", 1);
    // A stored kind the shop does not have.
    test::store_built_house(p, 4, 99, 1.0f);
    // A requirement count that no record can have.
    test::store_built_house(p, 1, 1, 1.0f);
    p.set_int("house_1_all_need_res", -4);
    // A flag that is neither 0 nor 1 keeps the scene value.
    test::store_built_house(p, 2, 1, 1.0f);
    p.set_int("house_2_plant_active", 7);
  });
  start();
  run("wait 0.5");
  EXPECT_FALSE(house(3).house_build);
  for (int id : {4, 1}) {
    EXPECT_FALSE(house(id).house_buying) << id;
    EXPECT_FALSE(house(id).house_build) << id;
    EXPECT_TRUE(world().find(test::site(id) + "but_pop_up_buy_plant")) << id;
  }
  EXPECT_TRUE(eng::log_contains("Place_4: stored house kind 99"));
  EXPECT_TRUE(eng::log_contains("Place_1: stored requirement count -4"));
  EXPECT_TRUE(house(2).plant_active);
  EXPECT_TRUE(house(2).house_build);
}

TEST_F(TownTest, RequirementListsShorterThanTheirCountAreReadOnlyAsFarAsTheyGo) {
  start();
  hv::HouseController& h = house(0);
  h.all_need_res = 4;
  h.need_res_name = {"Доска"};
  h.need_res_id = {"wood"};
  h.need_res_count = {5, 5};
  h.curr_res_count = {9};
  h.res_id = {0, 1, 2};
  EXPECT_EQ(h.rows(), 1);
  h.house_buying = true;
  h.CheckHouseBuilding();  // one row met of four counted: no construction
  EXPECT_EQ(world().running_sequences(), 2u);
  h.But_PopUp_Build_House();
  run("wait 1");
  EXPECT_TRUE(world().find("pop_up_house_build/panel_build/canvas_build_house/row_0"));
  EXPECT_FALSE(world().find("pop_up_house_build/panel_build/canvas_build_house/row_1"));
}

}  // namespace

namespace {

TEST_F(TownTest, LevelUpAnimationStoresTheRateAndEndsWithTheCameraAtThePlot) {
  seed([](eng::PrefStore& p) {
    test::store_built_house(p, 2, 3, 7.0f);
    p.set_int("house_2_all_need_res", 1);
    test::store_requirement(p, 2, 0, "Доска", "wood", 0, 10, 0);
  });
  start();
  run("wait 0.5");
  hv::HouseController& h = house(2);
  prefs().remove(test::house_key(2, "revenue_per_sec"));
  h.CheckHouseUpgrade();
  EXPECT_FLOAT_EQ(prefs().get_float(test::house_key(2, "revenue_per_sec")), 7.0f);
  EXPECT_TRUE(world().find("Place_2/canvas_new_level"));
  run("wait 4");
  eng::Object& cam = *world().find("Main Camera");
  EXPECT_EQ(cam.world_position(), h.camera_coord);
  EXPECT_NEAR(cam.get<eng::CameraView>()->orthographic_size, 50.0f, 1e-3f);
  EXPECT_EQ(h.house_lvl, 1);  // the level is CheckHouseBuilding's to change
  EXPECT_TRUE(h.house_build);
}

}  // namespace

namespace {

// The last crates of a level arrive while the town is away: as the town starts, the house
// goes up a level and the scene plays its level-up over it.
TEST_F(TownTest, AHouseThatGoesUpALevelAsTheTownStartsPlaysItsLevelUp) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_complite", 1);
    test::store_built_house(p, 2, 3, 7.0f);
    p.set_int("house_2_all_need_res", 1);
    test::store_requirement(p, 2, 0, "Доска", "wood", 0, 10, 10);
  });
  hv::CargoController::house_id = 2;  // the delivery that brought them
  start();
  hv::HouseController& h = house(2);
  EXPECT_EQ(h.house_lvl, 2);
  EXPECT_TRUE(shown("Place_2/canvas_new_level"));
  run("wait 0.6");
  eng::Object& cam = *world().find("Main Camera");
  EXPECT_NEAR(cam.get<eng::CameraView>()->orthographic_size, 35.0f, 1.0f) << "zoomed in on it";
  EXPECT_EQ(cam.world_position(), h.camera_coord);
  run("wait 4");
  EXPECT_NEAR(cam.get<eng::CameraView>()->orthographic_size, 50.0f, 1e-3f);
  EXPECT_EQ(h.house_lvl, 2) << "one level, however long it plays";
  EXPECT_FLOAT_EQ(prefs().get_float(test::house_key(2, "revenue_per_sec")), 14.0f);
}

}  // namespace

// As found, every level asked for the crates of the first while its pay doubled, so a
// house's pay per crate doubled with each level and the town's income ran away. A level's
// requirements grow by the town's level growth: the pay per crate delivered stays that of
// the first level-up, and a broken stored level asks for no more than an int holds.
TEST_F(TownTest, ALevelsCratesGrowAsFastAsItsPay) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_complite", 1);
    test::store_built_house(p, 0, 3, 7.0f);
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Доска", "wood", 0, 10, 0);
  });
  start();
  hv::HouseController& h = house(0);
  const float g = h.res_level_growth;
  ASSERT_GE(g, 1.5f) << "the town's table grows the requirements";
  const float coeff = h.res_coeff.at(3);
  struct Case {
    int level;
    float scale;  // the level's crates over the first level-up's
  };
  for (Case c : {Case{1, 1}, Case{2, g}, Case{3, g * g}, Case{6, g * g * g * g * g}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    h.house_lvl = c.level;
    h.UpgradeResourceGenerate();
    ASSERT_EQ(h.rows(), 3);
    for (int i = 0; i < h.rows(); ++i) {
      const float base = h.res_max.at(static_cast<size_t>(h.res_id[i])) * coeff * c.scale;
      EXPECT_GE(h.need_res_count[i], static_cast<int>(base * 0.8f) - 1) << "row " << i;
      EXPECT_LE(h.need_res_count[i], static_cast<int>(base * 1.2f)) << "row " << i;
    }
  }
  for (int level : {200, 1 << 30}) {
    h.house_lvl = level;
    h.UpgradeResourceGenerate();
    for (int n : h.need_res_count) {
      EXPECT_GT(n, 0) << "level " << level;
      EXPECT_LE(n, 1'200'000) << "level " << level;
    }
  }
}
