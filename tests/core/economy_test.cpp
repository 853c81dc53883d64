// The economy the content tables set: nothing a player gets for nothing outearns the
// houses they buy, a truck for sale beats the trucks a player has for free, and a carrying
// upgrade is worth its price somewhere without making the trucks for sale pointless.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/changed_tables.h"

namespace {

eng::Json table(const char* name) {
  return test::read_json(eng::source_tree() + "/data/" + name);
}

// As found: the two VIP plots paid 400 coins every ten seconds each from the first second
// of a new game, ten times the first house a player buys.
TEST(Economy, NoVipPlotEarnsMoreThanTheCheapestHouse) {
  const eng::Json kinds = table("house_kinds.json")["house_kinds"];
  float cheapest = kinds.at(0)["rate"].get<float>();
  for (const auto& k : kinds) cheapest = std::min(cheapest, k["rate"].get<float>());
  const eng::Json plots = table("town_plots.json");
  for (const auto& v : plots["vip_plots"]) {
    EXPECT_LE(v["revenue"].get<float>(), cheapest) << "plot " << v["plot"];
    EXPECT_GT(v["revenue"].get<float>(), 0.0f) << "plot " << v["plot"] << " still earns";
  }
}

struct Truck {
  int index;
  float carrying;
  float price;
  bool free;  // owned before any purchase
  float carrying_upgrade;
  float speed = 0;
};

struct Trucks {
  std::vector<Truck> all;
  int levels = 0;       // the carrying track's cap
  float most_load = 0;  // the largest full load of any material, in tonnes
};

Trucks trucks() {
  Trucks out;
  const eng::Json t = table("trucks.json");
  int i = 0;
  for (const auto& r : t["trucks"]) {
    const std::string state = r["garage_state"];
    out.all.push_back({i++, r["carrying"].get<float>(), r["price"]["money"].get<float>(),
                       state != "blocked", r["upgrade_price"]["carrying"].get<float>(),
                       r["speed"].get<float>()});
  }
  out.levels = static_cast<int>(t["bars"]["car_carying_max_lvl"].get<float>());
  const eng::Json materials = table("materials.json");
  for (const auto& m : materials["materials"])
    out.most_load = std::max(out.most_load, m["crate_limit"].get<int>() * m["tonn"].get<float>());
  return out;
}

// A carrying level: twice the load and 0.2 t more, at 1.9 times the last price.
struct Level {
  float carrying, paid;
};
std::vector<Level> carrying_levels(const Truck& t, int levels) {
  std::vector<Level> out;
  float c = t.carrying, price = t.carrying_upgrade, paid = 0;
  for (int n = 0; n < levels; ++n) {
    c = c + (c + 0.2f);
    paid += price;
    price *= 1.9f;
    out.push_back({c, paid});
  }
  return out;
}

// The cheapest truck for sale that carries `load` tonnes; none: -1.
float cheapest_carrying(const Trucks& ts, float load) {
  float cheapest = -1;
  for (const Truck& o : ts.all)
    if (!o.free && o.carrying >= load && (cheapest < 0 || o.price < cheapest)) cheapest = o.price;
  return cheapest;
}

// As found: trucks 3, 6, 9 and 10-14 were free from the first garage visit, the strongest
// among them (truck 14 carried 12 t, every truck for sale at most 6 t).
TEST(Economy, EveryTruckForSaleCarriesMoreThanEveryFreeOne) {
  const Trucks ts = trucks();
  for (const Truck& f : ts.all) {
    if (!f.free) continue;
    for (const Truck& t : ts.all) {
      if (t.free) continue;
      EXPECT_GT(t.price, 0.0f) << "truck " << t.index;
      EXPECT_GT(t.carrying, f.carrying) << "truck " << t.index << ", free truck " << f.index;
    }
  }
}

// A carrying level that adds to what a delivery can carry costs less than the cheapest
// truck for sale that carries as much; its first level no less than a quarter of that
// truck, so the trucks stay worth buying. As found, the first truck's made 4.2 t of it for
// 600 coins, a tenth of a truck that carries 4.
TEST(Economy, EveryTruckShortOfTheLargestLoadHasACarryingUpgradeWorthItsPrice) {
  const Trucks ts = trucks();
  for (const Truck& t : ts.all) {
    if (t.carrying >= ts.most_load) continue;  // no load can grow
    SCOPED_TRACE("truck " + std::to_string(t.index));
    const std::vector<Level> levels = carrying_levels(t, ts.levels);
    ASSERT_FALSE(levels.empty());
    bool worth = false;
    for (const Level& l : levels) {
      const float cheapest = cheapest_carrying(ts, std::min(l.carrying, ts.most_load));
      worth = worth || cheapest < 0 || l.paid < cheapest;
    }
    EXPECT_TRUE(worth);
    const float first = cheapest_carrying(ts, std::min(levels[0].carrying, ts.most_load));
    if (first > 0) {
      EXPECT_GE(levels[0].paid, 0.25f * first);
    }
  }
}

// The truck for sale that a free truck's carrying levels match for less than its price,
// if any: buying it would be pointless. The first level that carries as much decides.
std::optional<std::string> beaten_by_upgrades(const Truck& free, const Truck& sale, int levels) {
  for (const Level& l : carrying_levels(free, levels))
    if (l.carrying >= sale.carrying) {
      if (l.paid >= sale.price) return std::nullopt;
      return "truck " + std::to_string(sale.index) + " (" + std::to_string(sale.carrying) +
             " t for " + std::to_string(sale.price) + ") by free truck " +
             std::to_string(free.index) + " at " + std::to_string(l.carrying) + " t for " +
             std::to_string(l.paid);
    }
  return std::nullopt;
}

// As found: the first truck's carrying levels, 1000 and 1900 coins, made 8.6 t of its 2 t,
// more than every truck for sale up to 40000 coins carried; three levels (6510 coins) beat
// the 12 t truck for 75000.
TEST(Economy, NoFreeTruckUpgradedCarriesAsMuchAsATruckForSaleForLessThanItsPrice) {
  const Truck old_breed{0, 2.0f, 0.0f, true, 1000.0f};
  const Truck old_eight{12, 8.0f, 40000.0f, false, 2400.0f};
  EXPECT_TRUE(beaten_by_upgrades(old_breed, old_eight, 3).has_value());
  const Truck dearer_first_level{0, 2.0f, 0.0f, true, 14000.0f};
  EXPECT_FALSE(beaten_by_upgrades(dearer_first_level, old_eight, 3).has_value());

  const Trucks ts = trucks();
  for (const Truck& f : ts.all) {
    if (!f.free) continue;
    for (const Truck& t : ts.all)
      if (!t.free)
        if (auto b = beaten_by_upgrades(f, t, ts.levels)) ADD_FAILURE() << *b;
  }
}

// As found: trucks 12-14 carried 8, 9 and 12 t and no load weighed more than 8 t, so
// 13 and 14 were no better than 12 and none of their carrying levels added a crate.
TEST(Economy, EveryTruckCarriesLessThanTheLargestLoad) {
  const Trucks ts = trucks();
  for (const Truck& t : ts.all) EXPECT_LT(t.carrying, ts.most_load) << "truck " << t.index;
}

// A dearer truck for sale carries more or drives faster than every cheaper one.
TEST(Economy, NoTruckForSaleIsBeatenByACheaperOne) {
  const Trucks ts = trucks();
  for (const Truck& t : ts.all)
    for (const Truck& o : ts.all) {
      if (t.free || o.free || o.price >= t.price) continue;
      EXPECT_TRUE(t.carrying > o.carrying || t.speed > o.speed)
          << "truck " << t.index << " for " << t.price << " against truck " << o.index << " for "
          << o.price;
    }
}

}  // namespace
