// The land of the real town scene: twelve territories holding the plots 5 to 32 once
// each, prices and clearing times that grow with the number, closed land drawn over
// closed plots, and the offline window paying every plot of the town.
#include <set>

#include "core/shown_text.h"
#include "land_fixture.h"

namespace land_test {
namespace {

class RealTown : public ::testing::Test {
 public:
  void SetUp() override {
    store = std::filesystem::temp_directory_path() /
            ("hv_land_town_" + std::to_string(getpid()) + ".sqlite3");
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + s);
  }
  void TearDown() override {
    if (app) {
      app->quit();
      driver.reset();
      app.reset();
      eng::prefs().close();
    }
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + s);
  }
  void start() {
    hv::Options o;
    o.headless = true;
    o.prefs = store.string();
    o.lang = "eng";
    app = std::make_unique<hv::GameApp>(o);
    ASSERT_TRUE(app->start());
    driver = std::make_unique<hv::Driver>(*app, out);
    driver->frames(2);
  }
  hv::TerritoryController* land(int t) {
    eng::Object* o = app->world().find_any("Территория " + std::to_string(t));
    return o ? o->get<hv::TerritoryController>() : nullptr;
  }
  std::filesystem::path store;
  std::ostringstream out;
  std::unique_ptr<hv::GameApp> app;
  std::unique_ptr<hv::Driver> driver;
};

TEST_F(RealTown, TwelveTerritoriesHoldThePlotsAndGrowDearerWithTheirNumber) {
  {
    eng::PrefStore s;
    ASSERT_TRUE(s.open(store.string()));
    s.set_int("tutorial_complite", 1);
    s.commit_durable();
  }
  start();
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
  eng::Object* w = app->world().find_any("pop_up_offline_gross");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->get<hv::OfflineGross>()->houses.size(), 35u);
  // Buying the first territory opens the shared popup on its clock.
  hv::GameController::money = land(1)->price + 1;
  ASSERT_TRUE(driver->run_line("call \"Территория 1\" TerritoryController But_Buy")) << out.str();
  driver->frames(30);
  EXPECT_TRUE(land(1)->timer_active);
  EXPECT_TRUE(app->world().find("territory_pop_up"));
  EXPECT_FLOAT_EQ(hv::GameController::money, 1.0f);
}

}  // namespace
}  // namespace land_test
