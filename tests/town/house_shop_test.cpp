// Buying a house kind for a plot, and the building requirements it draws.
#include <set>

#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/resource_catalogue.h"
#include "core/shown_text.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "support/content_lists.h"
#include "support/game_harness.h"
#include "support/saved_records.h"
#include "town/camera_pan.h"
#include "town/house_build_controller.h"
#include "town/house_controller.h"
#include "town/house_shop_controller.h"

namespace {

using hv::GameController;
using TownTest = test::GameHarness;

// One row of the purchase table. The offset is added to the price read from the loaded scene, so
// the rows hold whatever kind 0 costs. `how` becomes the end of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct BuyCase {
  const char* how;
  bool with_ruby;
  float wallet_over_price;  // the wallet against kind 0's price in the scene
  bool buys;
};

class HouseShopBuy : public TownTest, public ::testing::WithParamInterface<BuyCase> {};

// Buys through real clicks: the plot's button picks the plot and opens the shop, then a card's
// currency button pays. After that the plot, both wallets, the window and the store must agree on
// whether a house was bought.
TEST_P(HouseShopBuy, WalletEqualToPriceBuysAndOneUnderDoesNothing) {
  const BuyCase& c = GetParam();
  seed([](eng::PrefStore& p) { p.set_int("tutorial_complite", 1); });
  start();
  const auto& shop = must_find<hv::HouseShopController>("SceneController");
  const float price = c.with_ruby ? shop.house_ruby_price.at(0) : shop.house_money_price.at(0);
  const float wallet = price + c.wallet_over_price;
  // The currency that does not pay gets a fixed sum, 777 money or 3 rubies. Charging the wrong
  // wallet then shows up below as a changed figure.
  GameController::money = c.with_ruby ? 777.0f : wallet;
  GameController::ruby = c.with_ruby ? wallet : 3.0f;
  run("wait 0.5\nclick " + test::site(2) + "but_pop_up_buy_plant\nwait 1");
  EXPECT_EQ(hv::HouseShopController::curr_plant_name, "Place_2");
  EXPECT_FALSE(hv::CameraPan::scroll_accept);
  run(std::string("click pop_up_buy_houses/panel/kind_0/") +
      (c.with_ruby ? "but_ruby" : "but_money") + "\nwait 1");
  hv::HouseController& h = house(2);
  EXPECT_EQ(h.house_buying, c.buys);
  EXPECT_EQ(prefs().get_int(test::house_key(2, "house_buying")), c.buys ? 1 : 0);
  // For money_half_under the wallet is the price less 0.5 and must stay so; for money_equal it
  // must come down to 0.
  float left = c.buys ? wallet - price : wallet;
  if (c.with_ruby) {
    EXPECT_FLOAT_EQ(GameController::ruby, left);
    EXPECT_FLOAT_EQ(GameController::money, 777.0f);  // the other currency is untouched
  } else {
    EXPECT_FLOAT_EQ(GameController::money, left);
    EXPECT_FLOAT_EQ(GameController::ruby, 3.0f);
  }
  // A purchase closes the window; too little currency leaves it open.
  run("wait 1");
  EXPECT_EQ(world().find("pop_up_buy_houses") != nullptr, !c.buys);
  if (c.buys) {
    EXPECT_FALSE(world().find(test::site(2) + "but_pop_up_buy_plant"));
    EXPECT_TRUE(world().find(test::site(2) + "but_pop_up_build_house"));
    EXPECT_TRUE(world().find("Place_2/builder_props"));
    // The wallet is stored with the house, in the frame of the purchase.
    EXPECT_FLOAT_EQ(prefs().get_float(c.with_ruby ? "ruby" : "money"), left);
  }
}

// An offset of 0 must buy, so the comparison with the price includes equality. The row half a coin
// short would fail if the wallet were rounded up before comparing: 99.5 against a price of 100
// must not pass.
INSTANTIATE_TEST_SUITE_P(Cases, HouseShopBuy,
                         ::testing::Values(BuyCase{"money_equal", false, 0.0f, true},
                                           BuyCase{"money_under", false, -1.0f, false},
                                           BuyCase{"money_half_under", false, -0.5f, false},
                                           BuyCase{"ruby_equal", true, 0.0f, true},
                                           BuyCase{"ruby_under", true, -1.0f, false}),
                         [](const auto& info) { return std::string(info.param.how); });

// A card's figure is what a house of its kind pays per second once built. As found, kind 0
// showed 2/sec and paid 4/sec.
TEST_F(TownTest, ACardShowsWhatItsHousePaysPerSecond) {
  // Each kind takes two games. The first reads the card in the shop; the second starts from a
  // wiped store with that kind already built on plot 0 and measures what it earns.
  for (int kind : {0, 6, 12}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    seed([](eng::PrefStore& p) { p.set_int("tutorial_complite", 1); });
    start();
    run("wait 0.5\nclick " + test::site(2) + "but_pop_up_buy_plant\nwait 1");
    const std::string k = std::to_string(kind);
    const std::string shown_rate =
        value("text pop_up_buy_houses/panel/kind_" + k + "/revenue/t_house_revenue");
    // Read before stop(), while the game that house(0) belongs to is still running.
    const float rate = house(0).revenue_economic.at(static_cast<size_t>(kind));
    stop();
    wipe_store();
    seed([&](eng::PrefStore& p) {
      p.set_int("tutorial_complite", 1);
      test::store_built_house(p, 0, kind, rate);
      p.set_int("house_0_all_need_res", 1);  // one open requirement: no level at start
      test::store_requirement(p, 0, 0, "Доска", "wood", 0, 10, 0);
    });
    start();
    seconds(10.0f);
    // Ten seconds of income divided by ten is the rate per second: a house with a rate of 3 earns
    // 120, so its card must say 12. The measured figure goes through format_general because the
    // card gives text, not a number.
    EXPECT_EQ(shown_rate, hv::format_general(house(0).revenue / 10.0f));
    stop();
    wipe_store();
  }
}

// Buys kind `kind` for plot `id` through the shop's operation.
void buy(TownTest& t, int id, int kind) {
  // Sets the plot name as the click on a plot would, since the purchase takes its plot from there.
  // The window is not opened, and the wallet is refilled to 1e9 on each call so that no price
  // stands in the way.
  hv::HouseShopController::curr_plant_name = "Place_" + std::to_string(id);
  GameController::money = 1e9f;
  t.run("call SceneController HouseShopController But_BuyHouse_Money " + std::to_string(kind));
  EXPECT_TRUE(hv::CameraPan::scroll_accept);
}

// The number of rows depends on the kind: kinds 0, 2, 5 and 7 ask for 2, 3, 4 and 5 materials.
// Each purchase goes to a plot of its own, so no record overwrites another.
TEST_F(TownTest, PurchaseDrawsDistinctBasicMaterialsWithinTheBandAndStoresThem) {
  seed([](eng::PrefStore& p) { p.set_int("tutorial_complite", 1); });
  start();
  const auto& basic = must_find<hv::HouseBuildController>("SceneController").res_name;
  const std::vector<float>& res_max = house(0).res_max;
  const std::vector<float>& coeff = house(0).res_coeff;
  for (auto [id, kind, expect] : {std::tuple{0, 0, 2}, {1, 2, 3}, {3, 5, 4}, {4, 7, 5}}) {
    buy(*this, id, kind);
    hv::HouseController& h = house(id);
    ASSERT_EQ(h.all_need_res, expect) << "kind " << kind;
    ASSERT_EQ(prefs().get_int(test::house_key(id, "all_need_res")), expect);
    EXPECT_EQ(prefs().get_int(test::house_key(id, "buying_house_id")), kind);
    EXPECT_EQ(prefs().get_int(test::house_key(id, "builder_lvl")), 1);
    // The rate stored at purchase is the kind's.
    EXPECT_FLOAT_EQ(prefs().get_float(test::house_key(id, "revenue_per_sec")),
                    h.revenue_economic[kind]);
    std::set<std::string> names;
    for (int i = 0; i < expect; ++i) {
      std::string n = std::to_string(i);
      // res_id holds the row's index in the basic lists. It ties the drawn name to the entry of
      // res_max that bounds the amount, so its range is asserted before it is used as an index.
      int a = h.res_id[i];
      ASSERT_GE(a, 0);
      ASSERT_LT(a, static_cast<int>(basic.size()));
      EXPECT_EQ(h.need_res_name[i], basic[a]);
      names.insert(h.need_res_name[i]);
      float base = res_max[a] * coeff[kind];
      // The band is a fifth either way, cut to whole crates, with the upper end left out. A base
      // of 10 gives 8 and 12, so 8 to 11 pass. A base of 1.3 gives 1 and 1; that range is empty,
      // and only the low end itself is accepted.
      int low = static_cast<int>(base + base * -0.2f), high = static_cast<int>(base + base * 0.2f);
      EXPECT_GE(h.need_res_count[i], low);
      EXPECT_TRUE(h.need_res_count[i] < high || h.need_res_count[i] == low);
      // Each row is stored under the house's key with the row number at the end, and its delivered
      // count starts at 0.
      EXPECT_EQ(prefs().get_string(test::house_key(id, "need_res_name_" + n)), h.need_res_name[i]);
      EXPECT_EQ(prefs().get_string(test::house_key(id, "need_res_id_" + n)), h.need_res_id[i]);
      EXPECT_EQ(prefs().get_int(test::house_key(id, "need_res_count_" + n)), h.need_res_count[i]);
      EXPECT_EQ(prefs().get_int(test::house_key(id, "curr_res_count_" + n)), 0);
      EXPECT_EQ(prefs().get_int(test::house_key(id, "res_id_" + n)), a);
    }
    // The set drops repeats: five rows with one material twice would leave four names.
    EXPECT_EQ(names.size(), static_cast<size_t>(expect)) << "materials repeat for kind " << kind;
  }
  // First save of a plot writes its level as 1.
  EXPECT_EQ(prefs().get_int("0house_lvl"), 1);
}

// Before the tutorial is complete the draw is partly fixed: row 0 is the basic material at index
// 1, coal, and row 1 only has to differ from it.
TEST_F(TownTest, TutorialPurchaseAsksTenCratesOfTheSecondBasicMaterialAndOneOther) {
  start();  // a fresh store: the tutorial is not complete
  buy(*this, 1, 0);
  hv::HouseController& h = house(1);
  ASSERT_EQ(h.all_need_res, 2);
  EXPECT_EQ(h.need_res_name[0], "Уголь");
  EXPECT_EQ(h.need_res_id[0], "coal");
  EXPECT_EQ(h.res_id[0], 1);
  // Both amounts are exactly ten, not drawn from the band that an ordinary purchase uses.
  EXPECT_EQ(h.need_res_count, (std::vector<int32_t>{10, 10}));
  EXPECT_NE(h.need_res_name[1], "Уголь");
  // The tutorial branch draws two rows whatever the kind; the record counts what it holds.
  buy(*this, 2, 6);
  EXPECT_EQ(house(2).all_need_res, 2);
  EXPECT_EQ(prefs().get_int(test::house_key(2, "all_need_res")), 2);
}

TEST_F(TownTest, KindOutsideTheListDrawsNothingButStoresTheRecord) {
  seed([](eng::PrefStore& p) { p.set_int("tutorial_complite", 1); });
  start();
  hv::HouseController& h = house(3);
  // Kinds are numbered from 0, so the count itself is the first index past the list: with 13
  // kinds, 12 is the last valid one and 13 is outside.
  const int past_the_list = test::house_kind_count();
  h.buying_house_id = past_the_list;
  h.NeedResourceGenerate();
  EXPECT_EQ(h.all_need_res, 0);
  EXPECT_TRUE(h.need_res_name.empty());
  EXPECT_EQ(prefs().get_int(test::house_key(3, "buying_house_id")), past_the_list);
  // Checks that the key is there; a count read as 0 would not by itself prove that the record was
  // written.
  EXPECT_TRUE(prefs().has(test::house_key(3, "all_need_res")));
}

// Materials in one draw must differ, so a request for five can never be met from a list with two
// different names. The draw has to give up with the two rows it found, and store that smaller
// count.
TEST_F(TownTest, DrawsEndWithOneLineWhenTheListsHoldTooFewDistinctMaterials) {
  seed([](eng::PrefStore& p) { p.set_int("tutorial_complite", 1); });
  start();
  auto* b = &must_find<hv::HouseBuildController>("SceneController");
  // The two lists run in parallel, name and code at the same index, so they are replaced together.
  b->res_name = {"Доска", "Уголь", "Доска"};
  b->res_id = {"wood", "coal", "wood"};
  hv::HouseController& h = house(0);
  h.buying_house_id = 7;  // asks five distinct materials of a list with two
  h.NeedResourceGenerate();
  EXPECT_EQ(h.all_need_res, 2);
  EXPECT_EQ(h.need_res_name.size(), 2u);
  EXPECT_TRUE(eng::log_contains("too few distinct materials"));
  EXPECT_EQ(prefs().get_int(test::house_key(0, "all_need_res")), 2);
  // --check-data rejects such a list.
  std::vector<std::pair<std::string, std::string>> problems;
  b->check_data(problems);
  // An assert, not an expect, because problems[0] below would read past the end of an empty list.
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].first, "res_name");
}

TEST_F(TownTest, UpgradeDrawsThreeBasicAtLevelOneAndTwoUpgradeMaterialsFromLevelTwo) {
  start();
  hv::HouseController& h = house(0);
  // Four old rows, one more than an upgrade asks for. A draw that added to them instead of
  // replacing them would end with seven.
  h.need_res_name = {"x", "y", "z", "w"};
  h.need_res_id = {"x", "y", "z", "w"};
  h.need_res_count = {1, 1, 1, 1};
  h.curr_res_count = {0, 0, 0, 0};
  h.res_id = {0, 0, 0, 0};
  // The draw is random, so one round proves little. Twenty rounds switch between level 1 and one
  // of the levels 2, 3 and 4 in turn, each draw replacing the one before.
  for (int round = 0; round < 20; ++round) {
    h.house_lvl = 1;
    h.UpgradeResourceGenerate();
    ASSERT_EQ(h.need_res_name.size(), 3u);
    ASSERT_EQ(h.all_need_res, 3);
    std::set<std::string> s(h.need_res_name.begin(), h.need_res_name.end());
    EXPECT_EQ(s.size(), 3u);
    for (int a : h.res_id) EXPECT_LT(a, hv::kBasicResourcesKnown);
    h.house_lvl = 2 + round % 3;
    h.UpgradeResourceGenerate();
    ASSERT_EQ(h.need_res_name.size(), 3u);
    EXPECT_LT(h.res_id[0], hv::kBasicResourcesKnown);
    EXPECT_GE(h.res_id[1], hv::kFirstUpgradeResource);
    EXPECT_GE(h.res_id[2], hv::kFirstUpgradeResource);
    EXPECT_NE(h.need_res_name[1], h.need_res_name[2]);
    // The delivered counts must shrink from four to three along with the rows and start at zero.
    EXPECT_EQ(h.curr_res_count, (std::vector<int32_t>{0, 0, 0}));
  }
  EXPECT_TRUE(eng::log_contains("Ресурсы сгенерированы"));
}

TEST_F(TownTest, ShopShowsNamesInTheLanguageInForceAndTheSceneFigures) {
  start();
  run("wait 0.1");
  auto* s = &must_find<hv::HouseShopController>("SceneController");
  const size_t kinds = static_cast<size_t>(test::house_kind_count());
  ASSERT_EQ(s->houses.size(), kinds);
  // Prices in both currencies and the revenue must rise strictly with the kind. The loop starts at
  // 1 because each entry is compared with the one before it.
  for (size_t k = 1; k < kinds; ++k) {
    EXPECT_GT(s->house_money_price[k], s->house_money_price[k - 1]);
    EXPECT_GT(s->house_ruby_price[k], s->house_ruby_price[k - 1]);
    EXPECT_GT(s->house_revenue[k], s->house_revenue[k - 1]);
  }
  run("click " + test::site(0) + "but_pop_up_buy_plant\nwait 1");
  EXPECT_EQ(value("text pop_up_buy_houses/panel/kind_12/t_house_name"), "Skyscraper");
  EXPECT_EQ(value("text pop_up_buy_houses/panel/kind_0/but_money/t_house_money_price"),
            hv::format_general(s->house_money_price[0]));
  EXPECT_EQ(value("text pop_up_buy_houses/panel/t_shop"), "Choose a house");
  // Every card is labelled with its kind's name, by the text key of the kind's row.
  const hv::Localisation* loc = hv::game_component<hv::Localisation>();
  // The pointers are asserted, here and in the loop, since both are dereferenced right after.
  ASSERT_NE(loc, nullptr);
  for (const hv::HouseKindInfo& kind : hv::content().house_kinds) {
    const std::string* name = loc->curr_text(kind.text_key);
    ASSERT_NE(name, nullptr) << kind.text_key;
    EXPECT_FALSE(name->empty()) << kind.text_key;
    EXPECT_EQ(
        value("text pop_up_buy_houses/panel/kind_" + std::to_string(kind.index) + "/t_house_name"),
        *name);
  }
  run("call SceneController HouseShopController But_Close_PopUp");
  EXPECT_TRUE(hv::CameraPan::scroll_accept);  // until the next frame without a touch
  EXPECT_FALSE(hv::HouseController::pop_up_open);
  // The flags above are checked before any time passes, as the close sets them within the call;
  // the window is given a second to go.
  run("wait 1");
  EXPECT_FALSE(world().find("pop_up_buy_houses"));
}

}  // namespace
