// A save written by an earlier build of the game (from before the content tables, the
// ports and the quick build: commit 3c2e90b, played headless as a new player through the
// intro, the first house and its first crates on Road_1, back in the town). Today's game
// reads every record of it as it stands and writes nothing of it back differently.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "core/game_controller.h"
#include "engine/platform/clock.h"
#include "engine/platform/source_tree.h"
#include "engine/store/pref_store.h"
#include "support/game_harness.h"
#include "town/house_controller.h"

namespace {

using Record = std::tuple<std::optional<eng::PrefType>, int32_t, float, std::string>;

std::map<std::string, Record> records(const std::string& path) {
  eng::PrefStore s;
  EXPECT_TRUE(s.open(path));
  std::map<std::string, Record> out;
  for (const std::string& k : s.keys())
    out[k] = {s.type_of(k), s.get_int(k), s.get_float(k), s.get_string(k)};
  return out;
}

class EarlierSave : public test::GameHarness {
 protected:
  std::string fixture() const {
    return eng::source_tree() + "/tests/app/data/first_road_done.sqlite3";
  }
  // The store file of the game: a copy of the earlier save, and the clock a minute after
  // that session, so no time away is paid.
  void place_earlier_save() {
    wipe_store();
    std::filesystem::copy_file(fixture(), store_path(),
                               std::filesystem::copy_options::overwrite_existing);
    auto saved = records(store_path());
    auto last = eng::parse_stamp(std::get<3>(saved["LastSession"]));
    ASSERT_TRUE(last);
    eng::clock_set_offset(0);
    eng::clock_set_offset(double(eng::local_to_epoch(*last) + 60 - eng::clock_now_epoch()));
  }
};

TEST_F(EarlierSave, LoadsAsItWasAndEveryRecordStaysAsItWas) {
  place_earlier_save();
  const auto before = records(fixture());
  ASSERT_GT(before.size(), 50u);

  start({.scene = "Map", .intro = true});
  seconds(3);
  // What the town shows comes from the records.
  EXPECT_EQ(hv::GameController::money, 1400.0f);
  EXPECT_EQ(hv::GameController::ruby, 10.0f);
  EXPECT_EQ(hv::GameController::active_car_name, "breed");
  EXPECT_EQ(hv::GameController::active_car_id, 0);
  hv::HouseController& h = house(0);
  EXPECT_TRUE(h.house_buying);
  EXPECT_TRUE(h.plant_active);
  EXPECT_FALSE(h.house_build);
  EXPECT_EQ(h.need_res_id, (std::vector<std::string>{"coal", "brick"}));
  EXPECT_EQ(h.need_res_count, (std::vector<int32_t>{10, 10}));
  EXPECT_EQ(h.curr_res_count, (std::vector<int32_t>{10, 0})) << "the first road's crates";
  EXPECT_EQ(prefs().get_int("tutorial_stage"), 11);
  stop();

  // Every record is still there with its type and value; only the session's stamp moved.
  auto after = records(store_path());
  for (const auto& [key, rec] : before) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(after.count(key));
    if (key == "LastSession") continue;
    EXPECT_EQ(after[key], rec);
  }
  EXPECT_NE(std::get<3>(after["LastSession"]), std::get<3>(before.at("LastSession")));
}

}  // namespace
