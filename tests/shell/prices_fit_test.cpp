// Figures beside their icons, as drawn: a price or a wallet stays on one line, inside its
// button or chip, and clear of its coin (measured as the window draws it), at
// the longest figures the game shows.
#include <algorithm>
#include <string>
#include <vector>

#include "app/window_frontend.h"
#include "engine/render/font.h"
#include "engine/ui/ui_system.h"
#include "support/game_harness.h"
#include "support/texts_fit.h"

namespace {

using test::measuring_fonts;

class FiguresFit : public test::GameHarness {
 protected:
  const eng::UiItem& item(const std::string& path) {
    const eng::UiItem* it = app().ui().item_of(must_find(path).id());
    EXPECT_NE(it, nullptr) << path;
    static const eng::UiItem none{};
    return it ? *it : none;
  }
  // Where a text's words stand as the window draws them (window pixels), after a layout.
  struct Words {
    std::string text;
    float left = 0, right = 0;
    int lines = 0;
  };
  Words drawn_words(const std::string& figure) {
    app().ui().layout(world());
    const eng::UiItem& t = item(figure);
    Words w;
    if (!t.text) {
      ADD_FAILURE() << figure << " is no text";
      return w;
    }
    eng::TextLayout drawn;
    measuring_fonts().layout(t.text->text, hv::drawn_text_style(t), {t.rect.w, t.rect.h}, drawn);
    w.text = t.text->text;
    w.left = t.rect.x + drawn.origin.x;
    w.right = w.left + drawn.size.x;
    w.lines = drawn.lines;
    return w;
  }
  // `figure` (a text) drawn inside `holder`, right of `icon`, on one line.
  // `pad`: room the word keeps from the holder's right edge (a rounded button's corner) and
  // from its icon.
  void expect_fits(const std::string& holder, const std::string& icon, const std::string& figure,
                   float pad = 0) {
    const Words w = drawn_words(figure);
    ASSERT_FALSE(w.text.empty()) << figure;
    const eng::ScreenRect h = item(holder).rect, i = item(icon).rect;
    const std::string what = figure + " \"" + w.text + "\"";
    EXPECT_EQ(w.lines, 1) << what << " breaks";
    EXPECT_GE(w.left, i.x + i.w + std::max(2.0f, pad)) << what << " touches its icon";
    EXPECT_LE(w.right, h.x + h.w - pad) << what << " runs out of " << holder;
  }
};

// As found: in the house shop "1000000" and up touched the coin and ran out of the button.
TEST_F(FiguresFit, HouseShopPricesStayInTheirButtonsClearOfTheCoin) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
  });
  start();
  run("call Place_1 HouseController But_PopUp_BuyPlant\nwait 0.8");
  const eng::Object& panel = must_find("pop_up_buy_houses/panel");
  int cards = 0;
  for (size_t c = 0; c < panel.child_count(); ++c) {
    const std::string name = panel.child(c)->name();
    if (name.rfind("kind_", 0) != 0) continue;
    ++cards;
    const std::string card = "pop_up_buy_houses/panel/" + name + "/";
    SCOPED_TRACE(name);
    expect_fits(card + "but_money", card + "but_money/icon",
                card + "but_money/t_house_money_price");
    expect_fits(card + "but_ruby", card + "but_ruby/icon", card + "but_ruby/t_house_ruby_price");
  }
  EXPECT_GE(cards, 13);
}

// As found: a six-digit land price touched its coin.
TEST_F(FiguresFit, LandPricesStayInTheirTagsClearOfTheCoin) {
  seed([](eng::PrefStore& p) {
    p.set_int("tutorial_stage", 999);
    p.set_int("tutorial_complite", 1);
  });
  start();
  seconds(0.5f);
  int tags = 0;
  for (int t = 1; t <= 12; ++t) {
    const std::string tag = "Территория " + std::to_string(t) + "/land_canvas/anchor/but_buy";
    if (!shown(tag)) continue;
    ++tags;
    expect_fits(tag, tag + "/icon", tag + "/t_price");
  }
  EXPECT_GE(tags, 10);
}

// As found: the garage's wallet broke "5000000" over two lines. Nine digits in every
// scene's top bar.
TEST_F(FiguresFit, TheWalletHoldsNineDigitsInEveryScene) {
  for (const char* scene : {"Map", "Garage", "Road_1"}) {
    SCOPED_TRACE(scene);
    seed([](eng::PrefStore& p) {
      p.set_int("tutorial_stage", 999);
      p.set_int("tutorial_complite", 1);
      p.set_float("money", 987654336.0f);
    });
    if (std::string(scene).rfind("Road_", 0) == 0)
      start_road(scene, "brick", 4);
    else
      start({.scene = scene});
    seconds(1.0f);
    const std::string chip = "UI_end_to_end/bar/money";
    EXPECT_EQ(text(chip + "/t_money"), "987654336");
    expect_fits(chip, chip + "/icon", chip + "/t_money");
    stop();
  }
}

// As found: on the road's bar "В город" ran into its house and out of its button; in the
// town "Garage" ended at its button's rounded edge, and "Магазин" touched its plus.
TEST_F(FiguresFit, BarButtonsHoldTheirWordsBesideTheirIconsInBothLanguages) {
  struct Case {
    const char* scene;
    const char* button;
    const char* label;
    const char* icon = "icon";
  };
  const Case cases[] = {{"Road_1", "UI_end_to_end/bar/but_map", "label"},
                        {"Road_1", "UI_end_to_end/bar/but_restart", "label"},
                        {"Garage", "UI_end_to_end/bar/but_go_map", "label"},
                        {"Map", "UI_end_to_end/but_res_shop", "t_materials"},
                        {"Map", "UI_end_to_end/bar/but_garage", "t_garage", "truck_0"},
                        {"Map", "Shop PopUp/but_open", "t_caption", "plus"}};
  for (const char* lang : {"rus", "eng"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(lang) + " " + c.scene);
      seed([&](eng::PrefStore& p) {
        p.set_int("tutorial_stage", 999);
        p.set_int("tutorial_complite", 1);
        p.set_string("lang", lang);
      });
      if (std::string(c.scene).rfind("Road_", 0) == 0)
        start_road(c.scene, "brick", 4);
      else
        start({.scene = c.scene});
      seconds(1.0f);
      const std::string b = c.button;
      expect_fits(b, b + "/" + c.icon, b + "/" + c.label, 8);
      stop();
    }
}

// As found: in Russian the garage's star button broke "Лучший" into "Лучши" and "й".
TEST_F(FiguresFit, TheGaragesBestButtonSaysItsWordOnOneLine) {
  for (const char* lang : {"rus", "eng"}) {
    SCOPED_TRACE(lang);
    seed([&](eng::PrefStore& p) {
      p.set_int("tutorial_stage", 999);
      p.set_int("tutorial_complite", 1);
      p.set_string("lang", lang);
    });
    start({.scene = "Garage"});
    seconds(1.0f);
    const Words w = drawn_words("ui/but_mercedec/label");
    EXPECT_EQ(w.lines, 1) << w.text;
    const eng::ScreenRect b = item("ui/but_mercedec").rect;
    EXPECT_LE(w.right, b.x + b.w) << w.text;
    stop();
  }
}

// As found: in Russian "Нажмите, чтобы ответить" ran out of the ringing phone's cue on both
// sides.
TEST_F(FiguresFit, TheRingingPhonesCueHoldsItsWordsInBothLanguages) {
  for (const char* lang : {"rus", "eng"}) {
    SCOPED_TRACE(lang);
    seed([&](eng::PrefStore& p) { p.set_string("lang", lang); });
    start();
    eng::prefs().set_int("tutorial_stage", 0);  // what the intro writes for a new player
    run("call Tutorial TutorialController Tutorial_Start");
    seconds(1.5f);
    ASSERT_TRUE(shown("Tutorial/block_1/cue")) << "the phone rings";
    const Words w = drawn_words("Tutorial/block_1/cue/t_cue");
    const eng::ScreenRect b = item("Tutorial/block_1/cue").rect;
    EXPECT_EQ(w.lines, 1) << w.text;
    EXPECT_GE(w.left, b.x + 8) << w.text;
    EXPECT_LE(w.right, b.x + b.w - 8) << w.text;
    stop();
  }
}

}  // namespace
