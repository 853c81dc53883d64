// The offline income window: at most three hours of the time since the last quit, at
// twice the finished houses' rates, paid once or doubled, in place of their uncollected
// earnings.
#include "core/localisation.h"
#include "core/pop_up_tween.h"
#include "core/shown_text.h"
#include "engine/ui/widgets.h"
#include "land_scene.h"
#include "support/saved_records.h"

namespace land_test {
namespace {

using hv::GameController;

const std::string kWin = "pop_up_offline_gross";
const std::string kPanel = kWin + "/panel/";

class Offline : public LandTest {
 public:
  // Finished houses at 2 and 3 coins a second, a building site with earnings of its own.
  void seed_houses() {
    seed([](eng::PrefStore& p) {
      p.set_int("tutorial_complite", 1);
      p.set_float("money", 100);
      auto house = [&](int id, bool built, float rate) {
        test::store_built_house(p, id, 0, rate);
        p.set_int(test::house_key(id, "house_build"), built ? 1 : 0);
        p.set_int(test::house_key(id, "all_need_res"), 1);
        test::store_requirement(p, id, 0, "Доска", "wood", 0, 10, 0);
      };
      house(0, true, 2);
      house(1, true, 3);
      house(2, false, 5);
      p.set_float("house_2revenue", 7);
    });
  }
  // What the intro does when the player who finished the tutorial presses play.
  void open_window() {
    must_find(kWin).set_active(true);
    game_part<hv::PopUpTween>().PopUp_Open(&must_find(kWin + "/panel"), &must_find(kWin + "/fade"));
    frames(30);
  }
  // A session that ends with a quit, then the game stays closed for `away` seconds.
  void away_for(double away) {
    align_to_second();
    start();
    stop();
    eng::clock_advance(away);
    start();
    open_window();
  }
};

struct AwayCase {
  const char* name;
  double away;
  const char* timer;
  int paid;
  const char* words;  // what the timer means, under it
};
class OfflineAway : public Offline, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(OfflineAway, PaysAtMostThreeHoursOfTheDayAtTwiceTheRates) {
  seed_houses();
  away_for(GetParam().away);
  EXPECT_EQ(offline().paid_seconds(), GetParam().paid);
  EXPECT_EQ(text(kPanel + "timer/t_timer"), GetParam().timer);
  EXPECT_EQ(text(kPanel + "t_away"), GetParam().words);
  float offer = (2.0f + 3.0f) * static_cast<float>(GetParam().paid) * 2.0f;
  EXPECT_FLOAT_EQ(offline().cost, offer);
  EXPECT_EQ(text(kPanel + "gross/t_gross"), hv::format_general(offer));
  EXPECT_EQ(shown(kPanel + "but_x2"), GetParam().paid > 0) << "no doubling of nothing";
}
INSTANTIATE_TEST_SUITE_P(
    Away, OfflineAway,
    ::testing::Values(
        AwayCase{"h1m30", 5400, "01:30:00/03:00:00", 5400, "Away 1 h 30 min \u00b7 up to 3 h"},
        AwayCase{"h5", 5 * 3600, "03:00:00/03:00:00", 10800, "Away 5 h \u00b7 up to 3 h"},
        AwayCase{"d1h2", 26 * 3600, "02:00:00/03:00:00", 7200, "Away 2 h \u00b7 up to 3 h"},
        AwayCase{"s45", 45, "00:00:45/03:00:00", 45, "Away 45 s \u00b7 up to 3 h"},
        AwayCase{"h2m5s7", 2 * 3600 + 307, "02:05:07/03:00:00", 7507,
                 "Away 2 h 5 min \u00b7 up to 3 h"},
        AwayCase{"clock_moved_back", -3600, "00:00:00/03:00:00", 0, ""},
        // The edges of the table: just past three hours the clock stops at
        // three; a field gets its leading "0" up to 9 and not from 10.
        AwayCase{"h3m30s15", 3 * 3600 + 1815, "03:00:00/03:00:00", 10800,
                 "Away 3 h 30 min \u00b7 up to 3 h"},
        AwayCase{"m10s9", 10 * 60 + 9, "00:10:09/03:00:00", 609, "Away 10 min \u00b7 up to 3 h"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Offline, TheNormalButtonPaysTheOfferOnceAndClearsTheFinishedHousesEarnings) {
  seed_houses();
  away_for(5400);
  EXPECT_EQ(text(kPanel + "gross/t_gross"), "54000");
  house("Place_0").revenue = 11;
  house("Place_1").curr_revenue = 4;
  run("click " + kPanel + "but_ok");
  EXPECT_FLOAT_EQ(GameController::money, 100.0f + 54000.0f);
  for (const char* p : {"Place_0", "Place_1"}) {
    EXPECT_FLOAT_EQ(house(p).revenue, 0.0f) << p;
    EXPECT_FLOAT_EQ(house(p).curr_revenue, 0.0f) << p;
    EXPECT_EQ(text(std::string(p) + "/t_revenue"), "0") << p;
  }
  // Presses while the window slides away pay nothing more.
  run("call " + kWin + " OfflineGross But_Ok\ncall " + kWin + " OfflineGross But_X2\nwait 0.5");
  EXPECT_FLOAT_EQ(GameController::money, 100.0f + 54000.0f);
  EXPECT_FLOAT_EQ(house("Place_2").revenue, 7.0f) << "a building site keeps its own";
  EXPECT_FALSE(shown(kWin));
}

TEST_F(Offline, TheX2ButtonPaysTwiceTheOffer) {
  seed_houses();
  away_for(5400);
  run("click " + kPanel + "but_x2\nwait 0.5");
  EXPECT_FLOAT_EQ(GameController::money, 100.0f + 108000.0f);
  EXPECT_FALSE(shown(kWin));
}

TEST_F(Offline, NoStampOrAnUnreadableOneCountsNoTimeAway) {
  seed_houses();
  for (const char* stamp : {"", "23.12.2026 15:00:00"}) {
    stop();
    if (*stamp)
      seed([&](eng::PrefStore& p) { p.set_string("LastSession", stamp); });
    else
      seed([](eng::PrefStore& p) { p.remove("LastSession"); });
    start();
    open_window();
    EXPECT_EQ(offline().paid_seconds(), 0) << stamp;
    EXPECT_FLOAT_EQ(offline().cost, 0.0f) << stamp;
    EXPECT_EQ(text(kPanel + "timer/t_timer"), "00:00:00/03:00:00") << "the scene's text stays";
    // The window still opens, and says what is true: nothing to take this time.
    const hv::Localisation& loc = game_part<hv::Localisation>();
    EXPECT_EQ(text(kPanel + "t_head_2"), loc.curr_offline_none_head) << stamp;
    EXPECT_EQ(text(kPanel + "t_desc"), loc.curr_offline_none_desc) << stamp;
    EXPECT_EQ(text(kPanel + "t_away"), "") << "no time away to tell";
    for (const char* part : {"gross", "timer", "but_x2"})
      EXPECT_FALSE(shown(kPanel + part)) << part << " " << stamp;
    EXPECT_FLOAT_EQ(must_find(kPanel + "but_ok").local_position().x, 0.0f) << "OK alone, centred";
    // No empty band where the sum and the timer would be: the OK right under the words,
    // the panel's foot a little under the OK.
    auto edge = [&](const std::string& part, float side) {
      eng::Object& o = must_find(kPanel + part);
      return o.local_position().y + side * o.get<eng::RectTransform>()->size.y * 0.5f;
    };
    EXPECT_LT(edge("t_desc", -1) - edge("but_ok", 1), 60.0f) << stamp;
    EXPECT_GT(edge("but_ok", -1) - edge("back", -1), 20.0f) << stamp;
    EXPECT_LT(edge("but_ok", -1) - edge("back", -1), 60.0f) << stamp;
    run("click " + kPanel + "but_ok\nwait 0.5");
    EXPECT_FLOAT_EQ(GameController::money, 100.0f) << stamp;
  }
}

TEST_F(Offline, CaptionsFollowTheLanguageInForce) {
  seed_houses();
  away_for(600);
  EXPECT_EQ(text(kPanel + "t_head_1"), "Welcome back!");
  EXPECT_EQ(text(kPanel + "but_x2/t_x2"), "Take x2");
  prefs().set_string("lang", "rus");
  run("call GameController Localisation ChangeLang\nframes 1");
  EXPECT_EQ(text(kPanel + "t_head_1"), "С возвращением!");
  EXPECT_EQ(text(kPanel + "t_head_2"), "Дома работали без вас");
  EXPECT_EQ(text(kPanel + "t_desc"), "Пока вас не было, дома заработали:");
  EXPECT_EQ(text(kPanel + "but_x2/t_x2"), "Забрать x2");
}

TEST_F(Offline, TheTimerSaysWhatItMeansInTheLanguageInForce) {
  seed_houses();
  seed([](eng::PrefStore& p) { p.set_string("lang", "rus"); });
  away_for(5400);
  EXPECT_EQ(text(kPanel + "t_away"), "Вас не было 1 ч 30 мин \u00b7 до 3 ч");
  prefs().set_string("lang", "eng");
  run("call GameController Localisation ChangeLang\nframes 1");
  EXPECT_EQ(text(kPanel + "t_away"), "Away 1 h 30 min \u00b7 up to 3 h");
}

}  // namespace
}  // namespace land_test
