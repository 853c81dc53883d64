// The settings window through the driver: the pause 0.4 s after opening, closing and
// reopening inside the motions, the language marks and texts, and the map button.
#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/scene/json.h"
#include "engine/ui/widgets.h"
#include "shell/pop_up_settings.h"
#include "shell_scenes.h"
#include "town/camera_pan.h"

namespace {

const char* kSettings =
    R"({"template": "settings_popup", "name": "PopUp_Settings",
        "components": {"PopUpSettings": {"scene_back_name": "Garage"}}})";

class SettingsTest : public test::GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    shell_test::use_shell_data(*this);
    shell_test::write_scene(*this, "Map", {kSettings});
    shell_test::write_scene(*this, "Garage", {kSettings});
  }
  void begin(const std::string& lang = "rus") {
    start({.lang = lang, .intro = true});
    frames(2);
    hv::CameraPan::scroll_accept = true;
  }
  bool open() { return run("click PopUp_Settings/but_settings"); }
  bool close() { return run("click PopUp_Settings/panel/but_close"); }
  // A press while the panel still moves goes through the binding (a finger would miss it).
  bool close_now() { return run("call PopUp_Settings PopUpSettings PopUp_Closed"); }
  float panel_y() { return must_find("PopUp_Settings/panel").local_position().y; }
  float fade_alpha() { return must_find<eng::Image>("PopUp_Settings/fade").alpha(); }
  std::string header() { return value("text PopUp_Settings/panel/t_header").get<std::string>(); }
  hv::Localisation* loc() { return hv::game_component<hv::Localisation>(); }
};

TEST_F(SettingsTest, OpeningPausesTheGameAfterItsMotionAndClosingResumes) {
  begin();
  ASSERT_TRUE(open()) << printed();
  EXPECT_TRUE(shown("PopUp_Settings/panel"));
  EXPECT_TRUE(shown("PopUp_Settings/fade"));
  EXPECT_FALSE(hv::CameraPan::scroll_accept) << "the town camera is locked";
  EXPECT_LT(panel_y(), -1000.0f) << "the panel starts below the screen";
  EXPECT_EQ(header(), loc()->rus_settings);
  seconds(0.3f);
  EXPECT_EQ(world().time().scale(), 1.0f);
  seconds(0.15f);
  EXPECT_EQ(world().time().scale(), 0.0f);
  EXPECT_NEAR(panel_y(), 0.0f, 0.01f) << "the opening motion ends before time stops";
  EXPECT_NEAR(fade_alpha(), 0.55f, 1e-4f);
  // Held still: nothing of the game moves while it is open.
  seconds(2.0f);
  EXPECT_EQ(world().time().scale(), 0.0f);
  ASSERT_TRUE(close()) << "the window's buttons work while time stands still";
  EXPECT_EQ(world().time().scale(), 1.0f);
  EXPECT_TRUE(hv::CameraPan::scroll_accept);
  EXPECT_TRUE(shown("PopUp_Settings/fade")) << "the overlay stays for the closing motion";
  seconds(0.45f);
  EXPECT_FALSE(shown("PopUp_Settings/panel"));
  EXPECT_FALSE(shown("PopUp_Settings/fade"));
  EXPECT_LT(panel_y(), -1000.0f);
  EXPECT_FALSE(must_find<hv::PopUpSettings>("PopUp_Settings").is_open());
  // And it opens again from the gear.
  ASSERT_TRUE(open()) << printed();
  EXPECT_TRUE(shown("PopUp_Settings/panel"));
}

TEST_F(SettingsTest, ClosingWithinTheFirstFractionLeavesTimeRunning) {
  begin();
  ASSERT_TRUE(open());
  seconds(0.2f);
  ASSERT_TRUE(close_now());
  seconds(1.0f);
  EXPECT_EQ(world().time().scale(), 1.0f);
}

TEST_F(SettingsTest, ReopenedDuringTheClosingMotionTheWindowKeepsItsOverlayAndItsOwnPause) {
  begin();
  ASSERT_TRUE(open());
  seconds(0.25f);
  ASSERT_TRUE(close_now());
  seconds(0.1f);
  ASSERT_TRUE(run("call PopUp_Settings PopUpSettings PopUp_Open"));
  // The first opening's pause was due now; the second opening decides its own.
  seconds(0.2f);
  EXPECT_EQ(world().time().scale(), 1.0f);
  EXPECT_TRUE(shown("PopUp_Settings/fade")) << "the earlier closing does not take the overlay";
  EXPECT_TRUE(shown("PopUp_Settings/panel"));
  seconds(0.25f);
  EXPECT_EQ(world().time().scale(), 0.0f);
  EXPECT_TRUE(shown("PopUp_Settings/fade"));
  EXPECT_TRUE(shown("PopUp_Settings/panel")) << "the earlier closing does not take the panel";
}

TEST_F(SettingsTest, LanguageButtonsMoveTheMarkAndSwitchEveryText) {
  begin("rus");
  ASSERT_TRUE(open());
  seconds(0.5f);
  EXPECT_TRUE(shown("PopUp_Settings/panel/but_rus/toggle_rus"));
  EXPECT_FALSE(shown("PopUp_Settings/panel/but_eng/toggle_eng"));
  ASSERT_TRUE(run("click PopUp_Settings/panel/but_eng")) << printed();
  EXPECT_EQ(eng::prefs().get_string("lang"), "eng");
  EXPECT_EQ(hv::Localisation::lang, "eng");
  EXPECT_TRUE(shown("PopUp_Settings/panel/but_eng/toggle_eng"));
  EXPECT_FALSE(shown("PopUp_Settings/panel/but_rus/toggle_rus"));
  EXPECT_EQ(header(), loc()->eng_settings) << "the header is refilled at once";
  EXPECT_EQ(loc()->curr_money, loc()->eng_money) << "the whole table follows";
  auto label = [&](const char* path) {
    return value(std::string("text ") + path).get<std::string>();
  };
  const char* map_caption = "PopUp_Settings/panel/but_map/t_caption";  // a label of the table
  frames(1);
  EXPECT_EQ(label(map_caption), loc()->eng_to_town) << "a shown label follows in the next frame";
  ASSERT_TRUE(run("click PopUp_Settings/panel/but_rus"));
  EXPECT_EQ(eng::prefs().get_string("lang"), "rus");
  EXPECT_EQ(header(), loc()->rus_settings);
  EXPECT_EQ(loc()->curr_money, loc()->rus_money);
  frames(1);
  EXPECT_EQ(label(map_caption), loc()->rus_to_town);
  // A label hidden while the language changed shows the new one once it is back.
  ASSERT_TRUE(run("click PopUp_Settings/panel/but_eng"));
  must_find("PopUp_Settings/loading").set_active(true);
  frames(1);
  EXPECT_EQ(label("PopUp_Settings/loading/t_loading"), loc()->eng_loading);
}

// What opening shows for the stored language.
struct StoredLang {
  const char* lang;
  bool rus_mark, eng_mark;
  const char* stored_after;
};

class SettingsStoredLang : public SettingsTest, public ::testing::WithParamInterface<StoredLang> {};

TEST_P(SettingsStoredLang, OpeningReappliesIt) {
  const StoredLang& c = GetParam();
  seed([&](eng::PrefStore& p) { p.set_string("lang", c.lang); });
  begin();
  // Both marks shown beforehand, so that a mark left alone is seen as such.
  must_find("PopUp_Settings/panel/but_rus/toggle_rus").set_active(true);
  must_find("PopUp_Settings/panel/but_eng/toggle_eng").set_active(true);
  ASSERT_TRUE(open());
  EXPECT_EQ(shown("PopUp_Settings/panel/but_rus/toggle_rus"), c.rus_mark);
  EXPECT_EQ(shown("PopUp_Settings/panel/but_eng/toggle_eng"), c.eng_mark);
  EXPECT_EQ(eng::prefs().get_string("lang"), c.stored_after);
  EXPECT_EQ(header(), loc()->curr_settings);
}

INSTANTIATE_TEST_SUITE_P(Langs, SettingsStoredLang,
                         ::testing::Values(StoredLang{"eng", false, true, "eng"},
                                           StoredLang{"rus", true, false, "rus"},
                                           // Neither: it counts as none, and the device's
                                           // language (Russian here) is stored at the start.
                                           StoredLang{"deu", true, false, "rus"}),
                         [](const auto& info) { return std::string(info.param.lang); });

TEST_F(SettingsTest, TheMapButtonResumesTimeBeforeLeaving) {
  begin();
  ASSERT_TRUE(open());
  seconds(0.5f);
  ASSERT_EQ(world().time().scale(), 0.0f);
  // The press as its binding makes it, to see the frame before the scene goes.
  ASSERT_TRUE(run("call PopUp_Settings PopUpSettings But_Map"));
  EXPECT_EQ(world().time().scale(), 1.0f);
  EXPECT_TRUE(shown("PopUp_Settings/loading"));
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(value("scene"), "Garage");
  EXPECT_EQ(world().time().scale(), 1.0f);
  EXPECT_FALSE(shown("PopUp_Settings/fade"));
  EXPECT_FALSE(shown("PopUp_Settings/loading"));
  // The same by a finger, from the paused window of the next scene.
  ASSERT_TRUE(open());
  seconds(0.5f);
  ASSERT_EQ(world().time().scale(), 0.0f);
  ASSERT_TRUE(run("click PopUp_Settings/panel/but_map")) << printed();
  EXPECT_EQ(world().time().scale(), 1.0f);
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(value("scene"), "Garage");
  EXPECT_FALSE(must_find<hv::PopUpSettings>("PopUp_Settings").is_open()) << "a fresh scene";
}

TEST_F(SettingsTest, LeavingTheSceneAnotherWayWhilePausedDoesNotFreezeTheNext) {
  begin();
  ASSERT_TRUE(open());
  seconds(0.5f);
  ASSERT_EQ(world().time().scale(), 0.0f);
  ASSERT_TRUE(run("call UI_end_to_end EndToEnd But_Change_Car"));
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(value("scene"), "Garage");
  EXPECT_EQ(world().time().scale(), 1.0f);
}

}  // namespace
