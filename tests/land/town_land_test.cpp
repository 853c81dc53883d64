// The land of the real town scene: twelve territories holding the plots 5 to 32 once
// each, prices and clearing times that grow with the number, closed land drawn over
// closed plots, and the offline window paying every plot of the town.
#include <set>

#include "core/shown_text.h"
#include "land_scene.h"

namespace land_test {
namespace {

// The game's own town scene.
class RealTown : public test::GameHarness {
 public:
  hv::TerritoryController* land(int t) {
    eng::Object* o = world().find_any(test::territory(t));
    return o ? o->get<hv::TerritoryController>() : nullptr;
  }
};

TEST_F(RealTown, TwelveTerritoriesHoldThePlotsAndGrowDearerWithTheirNumber) {
  seed([](eng::PrefStore& p) { p.set_int("tutorial_complite", 1); });
  start({.intro = true, .frames = 2});
  if (!land(1)) GTEST_SKIP() << "the town scene has no land yet";
  std::set<int> plots;
  for (int t = 1; t <= 12; ++t) {
    hv::TerritoryController* l = land(t);
    ASSERT_NE(l, nullptr) << t;
    EXPECT_EQ(l->territory_id, t);
    EXPECT_FALSE(l->buyed);
    EXPECT_FALSE(l->houses.empty()) << t;
    for (const eng::ObjRef& h : l->houses) {
      ASSERT_TRUE(h) << t;
      EXPECT_EQ(h->parent(), &l->object()) << h->path();
      EXPECT_FALSE(h->active_in_hierarchy()) << h->path() << ": closed land hides its plots";
      EXPECT_TRUE(plots.insert(h->get<hv::HouseController>()->house_id).second) << h->path();
    }
    ASSERT_TRUE(l->decor) << t;
    EXPECT_TRUE(l->decor->active_in_hierarchy()) << t;
    EXPECT_GT(l->decor->child_count(), 0u) << t;
    ASSERT_TRUE(l->but_buy);
    EXPECT_TRUE(l->but_buy->active_in_hierarchy()) << t << ": for sale after the tutorial";
    ASSERT_TRUE(l->t_price);
    EXPECT_EQ(l->t_price->text, hv::format_general(l->price));
    if (t > 1) {
      EXPECT_GT(l->price, land(t - 1)->price) << t;
      EXPECT_GT(l->time, land(t - 1)->time) << t;
      EXPECT_GT(l->ruby_price, land(t - 1)->ruby_price) << t;
    }
  }
  EXPECT_EQ(plots.size(), 28u);
  EXPECT_EQ(*plots.begin(), 5);
  EXPECT_EQ(*plots.rbegin(), 32);
  // Every plot of the town earns offline.
  EXPECT_EQ(must_find<hv::OfflineGross>("pop_up_offline_gross").houses.size(), 35u);
  // Buying the first territory opens the shared popup on its clock.
  hv::GameController::money = land(1)->price + 1;
  ASSERT_TRUE(run("call \"Территория 1\" TerritoryController But_Buy"));
  frames(30);
  EXPECT_TRUE(land(1)->timer_active);
  EXPECT_TRUE(world().find("territory_pop_up"));
  EXPECT_FLOAT_EQ(hv::GameController::money, 1.0f);
}

}  // namespace
}  // namespace land_test
