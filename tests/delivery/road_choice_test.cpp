// The road a delivery takes, and the town's journey panel.
#include "road/change_road_controller.h"
#include "road/jorney_controller.h"
#include "support/content_lists.h"
#include "support/game_harness.h"
#include "town/house_controller.h"

namespace {

using DeliveryTest = test::GameHarness;

using hv::ChangeRoadController;
using hv::HouseController;

// Covers both sides of the stage boundary in ChooseRoad: up to 17 the first road is forced, from
// 18 the last road is excluded from the draw.
TEST_F(DeliveryTest, TheTutorialTakesTheFirstRoadAndAfterItTheRoadsNeverRepeat) {
  start();
  ChangeRoadController& c = must_find<ChangeRoadController>("SceneController");
  EXPECT_EQ(c.road_name, test::road_scenes());
  ASSERT_GE(c.road_name.size(), 2u) << "these cases need two roads";
  prefs().set_string("last_road", "Road_1");
  for (int i = 0; i < 20; ++i) {
    // Odd passes use stage 17, the last one with the forced road, and even passes use 0, so both
    // ends of the range are checked against the same stored last road.
    prefs().set_int("tutorial_stage", i % 2 ? 17 : 0);
    c.ChooseRoad();
    EXPECT_EQ(prefs().get_string("last_road"), "Road_1");  // even right after Road_1
  }
  // The choice loads the road once its loading screen has faded in.
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Road_1");

  start();
  prefs().set_int("tutorial_stage", 18);
  // Read back from the store instead of assumed, so the first trip is compared with whatever the
  // restart left there.
  std::string last = prefs().get_string("last_road");
  std::map<std::string, int> seen;
  for (int i = 0; i < 60; ++i) {
    // No frames run inside this loop, so the town scene stays up and its controller can be asked
    // again on each trip.
    must_find<ChangeRoadController>("SceneController").ChooseRoad();
    const std::string now = prefs().get_string("last_road");
    EXPECT_NE(now, last) << "trip " << i;
    ++seen[now];
    last = now;
  }
  EXPECT_EQ(seen.size(), test::road_scenes().size());  // every road comes up
}

// Calls pick_road directly with the stage and last road as arguments, so each result depends on
// the list alone and no scene is needed.
TEST_F(DeliveryTest, TwoRoadsAlternateStrictlyAndOneRoadIsTakenEveryTime) {
  struct Case {
    std::vector<std::string> list;
    std::vector<std::string> expected;  // five choices in a row after "Road_1"
  };
  // Leaving out the last road leaves one candidate in a two-road list, which makes the draw
  // predictable: after Road_1 comes Road_2, then Road_1 again. The exclusion goes by name, not by
  // position, so a list holding Road_1 twice has no candidate left and falls back to Road_1.
  const Case cases[] = {
      {{"Road_1", "Road_2"}, {"Road_2", "Road_1", "Road_2", "Road_1", "Road_2"}},
      {{"Road_3"}, {"Road_3", "Road_3", "Road_3", "Road_3", "Road_3"}},
      {{"Road_1"},
       {"Road_1", "Road_1", "Road_1", "Road_1", "Road_1"}},  // the only road is the last one
      {{"Road_1", "Road_1"},
       {"Road_1", "Road_1", "Road_1", "Road_1", "Road_1"}},  // no other road to draw
  };
  // The game is not started in this test, so it opens the store itself and closes it at the end.
  eng::prefs().open_memory();
  eng::prefs().set_int("tutorial_stage", 999);
  for (const Case& c : cases) {
    std::string last = "Road_1";
    std::vector<std::string> got;
    for (int i = 0; i < 5; ++i) {
      // Each pick becomes the last road of the next one, so five calls form one run of trips.
      last = ChangeRoadController::pick_road(c.list, 18, last);
      got.push_back(last);
    }
    EXPECT_EQ(got, c.expected) << c.list.size();
  }
  // An empty list gives an empty name here; the fallback to Road_1 belongs to ChooseRoad.
  EXPECT_EQ(ChangeRoadController::pick_road({}, 18, "Road_1"), "");
  eng::prefs().close();
}

TEST_F(DeliveryTest, AnEmptyRoadListStillSendsTheTruckToTheFirstRoad) {
  start();
  must_find<ChangeRoadController>("SceneController").road_name.clear();
  // Past the tutorial, so Road_1 can only come from the empty-list fallback and not from the
  // forced first road.
  prefs().set_int("tutorial_stage", 999);
  run("call SceneController ChangeRoadController ChooseRoad");
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Road_1");
  EXPECT_TRUE(eng::log_contains("road list is empty"));
}

TEST_F(DeliveryTest, TheJourneyPanelMarksHousesAndSendsTheTruckToTheFirstRoad) {
  start();
  auto* j = &must_find<hv::JorneyController>("SceneController");
  ASSERT_NE(j, nullptr);
  HouseController& needs = must_find<HouseController>("Place_1");
  HouseController& other = must_find<HouseController>("Place_2");
  HouseController& empty = must_find<HouseController>("Place_3");
  needs.house_buying = true;
  // The wanted resource is second and third in the list, so a check of the first entry alone would
  // miss it.
  needs.need_res_name = {"Доска", "Кирпич", "Кирпич"};
  other.house_buying = true;
  other.need_res_name = {"Глина"};
  empty.house_buying = false;
  empty.need_res_name.clear();
  for (HouseController* h : {&needs, &other, &empty}) {
    // Every button starts opposite to the state expected for the matching house, so a ChangeIcon
    // that did nothing would fail.
    h->but_pop_up_buy_plant->set_active(true);
    h->but_pop_up_build_house->set_active(true);
    h->but_jorney->set_active(false);
  }
  // Matched against the display names in need_res_name, whereas the load below is named by its
  // code.
  hv::JorneyController::res_name = "Кирпич";
  run("call SceneController JorneyController ChangeIcon");
  EXPECT_FALSE(needs.but_pop_up_build_house->active_self());
  EXPECT_FALSE(needs.but_pop_up_buy_plant->active_self());
  EXPECT_TRUE(needs.but_jorney->active_self());
  EXPECT_FALSE(other.but_pop_up_build_house->active_self());
  EXPECT_FALSE(other.but_jorney->active_self());             // needs something else
  EXPECT_TRUE(empty.but_pop_up_build_house->active_self());  // no need list: left alone
  EXPECT_FALSE(empty.but_pop_up_buy_plant->active_self());   // but not bought
  // Closing puts every plot's buttons back as its state says.
  run("call SceneController JorneyController But_Close");
  EXPECT_TRUE(empty.but_pop_up_buy_plant->active_self());
  EXPECT_TRUE(needs.but_pop_up_build_house->active_self());

  // The load lives in static fields, which is how it outlasts the change from the town to the
  // road.
  hv::CargoController::load_res_name = "tile";
  hv::CargoController::load_res_count = hv::CargoController::curr_res_count = 6;
  run("call SceneController JorneyController GoHere 4");
  EXPECT_TRUE(shown("pop_up_loading"));
  EXPECT_EQ(hv::CargoController::house_id, 4);
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(scene(), "Road_1");
  EXPECT_EQ(hv::CargoController::load_res_name, "tile");
  EXPECT_EQ(hv::CargoController::curr_res_count, 6);
}

}  // namespace
