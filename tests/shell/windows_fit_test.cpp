// Every text of the shell's windows fits its box, in Russian and in English, with the
// font the window draws it with: the intro's play caption, the shop's tabs and wallet,
// the settings header and language buttons.
#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/render/font.h"
#include "engine/scene/json.h"
#include "engine/ui/widgets.h"
#include "shell_scenes.h"

namespace {

class WindowsFit : public test::GameHarness, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    shell_test::use_shell_data(*this);
    copy_real("templates/tutorial.json");
    shell_test::write_scene(*this, "Map",
                            {R"({"template": "intro", "name": "Intro"})",
                             R"({"template": "shop_popup", "name": "Shop PopUp"})",
                             R"({"template": "settings_popup", "name": "PopUp_Settings"})"});
    data().write("scenes/Garage.json", R"({"scene": "Garage", "objects": []})");
    ASSERT_TRUE(fonts.load({"", "", false}));
  }
  // Each text below `o`, shown or not, against its own box.
  void check(eng::Object& o) {
    if (eng::Text* t = o.get<eng::Text>(); t && !t->text.empty()) {
      const eng::RectTransform* r = o.get<eng::RectTransform>();
      ASSERT_TRUE(r) << o.path();
      ASSERT_EQ(r->anchor_min, r->anchor_max) << o.path() << ": a box of fixed size";
      eng::TextStyle style;
      style.face = t->bold ? eng::FontFace::bold : eng::FontFace::regular;
      style.size = t->font_size;
      style.wrap = t->wrap;
      eng::TextMetrics m = fonts.measure(t->text, style, t->wrap ? r->size.x : 0.0f);
      EXPECT_LE(m.size.x, r->size.x) << o.path() << " \"" << t->text << "\" is too wide";
      EXPECT_LE(m.size.y, r->size.y) << o.path() << " \"" << t->text << "\" is too tall";
      ++checked;
    }
    for (eng::ObjectId id : o.children())
      if (eng::Object* c = eng::resolve(id)) check(*c);
  }
  eng::FontLibrary fonts;
  int checked = 0;
};

TEST_P(WindowsFit, EveryCaptionFitsItsBox) {
  start({.lang = GetParam(), .intro = true});
  frames(2);
  // Fill what the windows fill when they open.
  ASSERT_TRUE(run("call \"Shop PopUp\" PopUpShop OpenShop"));
  ASSERT_TRUE(run("call PopUp_Settings PopUpSettings PopUp_Open"));
  frames(1);
  const hv::Localisation* loc = hv::game_component<hv::Localisation>();
  ASSERT_TRUE(loc);
  ASSERT_EQ(hv::Localisation::lang, GetParam());
  // The widest wallet the game can hold in a float, as the shop shows it.
  hv::GameController::money = 999999999.0f;
  hv::GameController::ruby = 99999.0f;
  frames(1);
  for (const char* root : {"Intro", "Shop PopUp", "PopUp_Settings"}) check(must_find(root));
  EXPECT_EQ(value("text Intro/intro/img_play/but_play/t_play"), loc->curr_play_for_start);
  EXPECT_EQ(value("text PopUp_Settings/panel/t_header"), loc->curr_settings);
  EXPECT_GE(checked, 10) << "the filled captions were all measured";
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsFit, ::testing::Values("rus", "eng"));

}  // namespace
