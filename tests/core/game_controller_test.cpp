/*
 * Checks the game object that outlives its scenes: how the wallet and truck come out of the store,
 * when they go back into it, and what the object does around its first frame. The wallet and truck
 * are static fields of GameController, so they keep their values between controllers and between
 * tests until a load replaces them. The tests therefore plant values in the statics or the store,
 * cause a load, frame, pause or quit, and read both sides back. The time stamps share that store
 * and are measured on a clock which the tests move by hand.
 */
#include "core/game_controller.h"

#include "core/ads_controller.h"
#include "core/car_charasteristic.h"
#include "core/cargo_controller.h"
#include "core/localisation.h"
#include "core/pop_up_tween.h"
#include "core/ports.h"
#include "core/time_stamp.h"
#include "core_fixture.h"
#include "engine/platform/source_tree.h"
#include "engine/scene/loader.h"
#include "support/port_swap.h"

using hv::GameController;

namespace {

// Stands in for the shell's screens: counts the intro's starts.
class CountingScreens : public hv::ShellScreens {
 public:
  int intro_starts = 0;
  void start_intro() override { ++intro_starts; }
};

}  // namespace

// Values unlike the defaults go into the statics first, so the defaults seen afterwards must have
// been put there by the load.
TEST_F(CoreTest, FreshStoreGivesTheDefaultWalletAndTruck) {
  GameController::money = 123;
  GameController::ruby = 0;
  GameController::active_car_name = "Kamaz";
  GameController::active_car_id = 10;
  GameController* gc = hv::ensure_game_controller();
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(GameController::money, 0.0f);
  EXPECT_EQ(GameController::ruby, 10.0f);
  EXPECT_EQ(GameController::active_car_name, "breed");
  EXPECT_EQ(GameController::active_car_id, 0);
  // Loading reads; it writes none of the wallet's keys.
  EXPECT_FALSE(eng::prefs().has("money"));
  EXPECT_FALSE(eng::prefs().has("ruby"));
}

TEST_F(CoreTest, PersistentObjectCarriesTheSharedComponentsUnderItsOwnName) {
  eng::Object* o = hv::ensure_game_object(eng::TemplateRef{"GameController"});
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name(), "GameController");
  EXPECT_TRUE(o->kept_across_scenes());
  EXPECT_NE(o->get<GameController>(), nullptr);
  EXPECT_NE(o->get<hv::PopUpTween>(), nullptr);
  EXPECT_NE(o->get<hv::CargoController>(), nullptr);
  EXPECT_NE(o->get<hv::CarCharasteristic>(), nullptr);
  EXPECT_NE(o->get<hv::Localisation>(), nullptr);
  EXPECT_NE(o->get<hv::AdsController>(), nullptr);
  // A second caller finds the same object and makes no other.
  EXPECT_EQ(hv::ensure_game_object(eng::TemplateRef{"GameController"}), o);
  // The same pointer from both lookups and a single root together rule out a twin made by the
  // second call.
  EXPECT_EQ(hv::game_object(), o);
  EXPECT_EQ(world.roots().size(), 1u);
}

TEST_F(CoreTest, MissingTemplateMakesNoObject) {
  EXPECT_EQ(hv::ensure_game_object(eng::TemplateRef{"no_such_template"}), nullptr);
  EXPECT_EQ(hv::game_object(), nullptr);
}

TEST_F(CoreTest, StoredValuesLoadEachByItsOwnKey) {
  struct Case {
    const char* what;
    bool money, ruby, name, id;
    // The values expected after the load: the stored one where the flag is set, the default where
    // it is not. In the first row only money is stored, so 250.5 loads while ruby still falls back
    // to 10.
    float want_money, want_ruby;
    const char* want_name;
    int want_id;
  };
  const Case cases[] = {
      {"money without rubies", true, false, false, false, 250.5f, 10.0f, "breed", 0},
      {"rubies only", false, true, false, false, 0.0f, 3.0f, "breed", 0},
      {"everything", true, true, true, true, 250.5f, 3.0f, "Kamaz", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::PrefStore& p = eng::prefs();
    // Reopening must drop the keys of the case before: the first row stores money, and the second
    // expects 0 for it.
    p.open_memory();
    if (c.money) p.set_float("money", 250.5f);
    if (c.ruby) p.set_float("ruby", 3.0f);
    if (c.name) p.set_string("active_car_name", "Kamaz");
    if (c.id) p.set_int("active_car_id", 10);
    GameController gc;
    // Load is called on a bare controller, without an object or a world. It must also overwrite
    // with defaults, since the statics still hold the last case's values: 250.5 from the first row
    // has to become 0 in the second.
    gc.Load();
    EXPECT_EQ(GameController::money, c.want_money);
    EXPECT_EQ(GameController::ruby, c.want_ruby);
    EXPECT_EQ(GameController::active_car_name, c.want_name);
    EXPECT_EQ(GameController::active_car_id, c.want_id);
  }
}

// As found: a ruby stored as text read 0 instead of 10, a truck name stored as a number ""
// instead of "breed". A value stored with another type counts as absent: its default.
TEST_F(CoreTest, ValueOfTheWrongTypeReadsAsAbsent) {
  eng::PrefStore& p = eng::prefs();
  p.set_string("ruby", "lots");
  p.set_int("active_car_name", 7);
  p.set_string("active_car_id", "3");
  // Even a whole number stored as an int is not converted for a float key: 500 loads as 0, the
  // default.
  p.set_int("money", 500);
  GameController gc;
  gc.Load();
  EXPECT_EQ(GameController::ruby, 10.0f);
  EXPECT_EQ(GameController::active_car_name, "breed");
  EXPECT_EQ(GameController::active_car_id, 0);
  EXPECT_EQ(GameController::money, 0.0f);
  // The store's own typed read is unchanged: 0 for a mistyped value.
  EXPECT_EQ(p.get_float("ruby"), 0.0f);
}

TEST_F(CoreTest, PauseStampsAndSavesResumeWritesNothingQuitDoesBoth) {
  hv::ensure_game_controller();
  world.run_frame(1.0f / 60.0f);
  GameController::money = 42.75f;  // earned and never saved
  GameController::active_car_name = "Jeep";
  GameController::active_car_id = 3;

  world.send_pause(true);
  eng::PrefStore& p = eng::prefs();
  EXPECT_EQ(p.get_float("money"), 42.75f);
  EXPECT_EQ(p.get_float("ruby"), 10.0f);
  EXPECT_EQ(p.get_string("active_car_name"), "Jeep");
  EXPECT_EQ(p.get_int("active_car_id"), 3);
  auto stamp = eng::parse_stamp(p.get_string("LastSession"));
  ASSERT_TRUE(stamp.has_value());
  // The stamp is compared with the clock and not with a fixed text; one second is left for the
  // time the test itself takes.
  EXPECT_LE(eng::elapsed_since(*stamp).total_seconds, 1.0);

  const char* written[] = {"money", "ruby", "active_car_name", "active_car_id", "LastSession"};
  // With the keys gone, one that exists after the resume could only have been written by it.
  for (const char* k : written) p.remove(k);
  world.send_pause(false);
  for (const char* k : written) EXPECT_FALSE(p.has(k)) << k;

  // A new amount, so that the save at quit has to take the value of that moment and not the one
  // saved at the pause.
  GameController::money = 7.0f;
  // If the stamp were taken on a clock that ignores this advance, about 90 seconds would show as
  // elapsed below, far over the limit of 1.
  eng::clock_advance(90);
  world.send_quit();
  EXPECT_EQ(p.get_float("money"), 7.0f);
  EXPECT_EQ(p.get_string("active_car_name"), "Jeep");
  stamp = eng::parse_stamp(p.get_string("LastSession"));
  ASSERT_TRUE(stamp.has_value());
  EXPECT_LE(eng::elapsed_since(*stamp).total_seconds, 1.0);  // taken on the advanced clock
}

TEST_F(CoreTest, FrameRateTargetIsSetAgainEveryFrame) {
  hv::ensure_game_controller();
  world.run_frame(1.0f / 60.0f);
  // Stands for other code changing the target between two frames; the next frame has to bring it
  // back to 60.
  world.time().set_target_frame_rate(30);
  world.run_frame(1.0f / 60.0f);
  EXPECT_EQ(world.time().target_frame_rate(), 60);
}

TEST_F(CoreTest, StartsTheIntroOnceJustBeforeTheFirstFrame) {
  CountingScreens screens;
  // Declared after the screens, so it is destroyed before them and the port does not outlive the
  // object it points to.
  test::PortSwap<hv::ShellScreens> swap(&screens);
  hv::ensure_game_controller();
  EXPECT_EQ(screens.intro_starts, 0);  // not at wake
  world.run_frame(1.0f / 60.0f);
  EXPECT_EQ(screens.intro_starts, 1);
  // Half a second of further frames: a start repeated on each frame would raise the count here.
  run_seconds(0.5f);
  EXPECT_EQ(screens.intro_starts, 1);
}

TEST_F(CoreTest, NoIntroObjectIsNoProblem) {
  hv::ensure_game_controller();
  // This is the frame in which the intro would be started. No screens are put in place by this
  // test, and the controller must come through it.
  world.run_frame(1.0f / 60.0f);
  EXPECT_NE(hv::game_component<GameController>(), nullptr);
}

TEST_F(CoreTest, StampsReadBackAsTimeSinceAndBadOnesAsAbsent) {
  eng::PrefStore& p = eng::prefs();
  hv::write_time_stamp("LastSession");
  // 7507 seconds in all, which must split into 2 hours, 5 minutes and 7 seconds. The seconds get a
  // tolerance of 1 because real time may pass between the write and the read.
  eng::clock_advance(2 * 3600 + 5 * 60 + 7);
  auto span = hv::time_since_stamp("LastSession");
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->hours, 2);
  EXPECT_EQ(span->minutes, 5);
  EXPECT_NEAR(span->seconds, 7, 1);

  // 7507 - 18000 leaves the clock 10493 seconds before the stamp. The stamp is still a valid one,
  // so the answer is a span of zero and not an absent value or a negative one.
  eng::clock_advance(-5 * 3600);  // the clock moved back past the stamp
  span = hv::time_since_stamp("LastSession");
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->total_seconds, 0.0);

  EXPECT_FALSE(hv::time_since_stamp("House_Revenue_Save3").has_value());
  // An empty text, a day-first order, a month 13 and a plain word: each must read as no stamp at
  // all, not as a span of zero.
  for (const char* bad : {"", "23.12.2026 14:00:00", "2026-13-01 00:00:00", "yesterday"}) {
    p.set_string("territory2LastSession", bad);
    EXPECT_FALSE(hv::time_since_stamp("territory2LastSession").has_value()) << bad;
  }
  p.set_int("territory2LastSession", 5);
  EXPECT_FALSE(hv::time_since_stamp("territory2LastSession").has_value());
}

TEST_F(CoreTest, SceneChangesKeepTheObjectAndTheWalletInMemory) {
  eng::Object* gc = hv::ensure_game_object(eng::TemplateRef{"GameController"});
  ASSERT_NE(gc, nullptr);
  // The id is kept beside the pointer: looking it up after the scene changes shows that the world
  // still holds this very object.
  eng::ObjectId id = gc->id();
  std::string saved_dir = eng::data_dir();
  eng::set_data_dir(eng::source_tree() + "/tests/core/data");
  ASSERT_TRUE(world.load_scene_now("Town"));
  GameController::money = 500;  // earned in the town, not saved
  // The store and the memory now disagree, 1 against 500, so a load repeated at a scene change
  // would show in the money.
  eng::prefs().set_float("money", 1);
  world.load_scene("Depot");
  world.run_frame(1.0f / 60.0f);
  world.load_scene("Town");
  world.run_frame(1.0f / 60.0f);
  eng::set_data_dir(saved_dir);
  EXPECT_EQ(world.scene_name(), "Town");
  EXPECT_EQ(world.get(id), gc);
  EXPECT_EQ(hv::game_object(), gc);
  EXPECT_EQ(GameController::money, 500.0f);  // not read again from the store
  EXPECT_EQ(hv::ensure_game_object(eng::TemplateRef{"GameController"}), gc);
}
