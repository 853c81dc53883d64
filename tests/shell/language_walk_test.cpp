// Every text a player sees, in the language in force and inside its box: at tutorial stage
// 13 (the garage lesson), each town window opened and the garage, in English and in
// Russian. English shows no Cyrillic letter; Russian shows no text of the language table's
// English side; each text, laid out with the font the window draws it with, fits its box.
#include <set>
#include <string>
#include <vector>

#include "core/localisation.h"
#include "engine/ui/ui_system.h"
#include "support/game_harness.h"
#include "support/saved_records.h"
#include "support/texts_fit.h"

namespace {

const char* const kWalkedWindows[] = {
    "call Place_1 HouseController But_PopUp_BuyPlant",
    "call Place_0 HouseController But_PopUp_Build_House",
    "call SceneController ResourceShopController Settings 0",
    "call \"Территория 1\" TerritoryController But_PopUp_Open",
    "call PopUp_Settings PopUpSettings PopUp_Open",
    "call \"Shop PopUp\" PopUpShop OpenShop",
    "call \"Shop PopUp\" PopUpShop OpenShop\nwait 0.8\nclick \"Shop "
    "PopUp/gl_canvas/tabs/money_but\"",
    "call \"Shop PopUp\" PopUpShop OpenShop\nwait 0.8\nclick \"Shop "
    "PopUp/gl_canvas/tabs/cars_but\"",
    "call Place_2 HouseController But_PopUp_Build_House",
};

bool cyrillic(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0xD0 || c == 0xD1) return true;  // the lead bytes of U+0400..U+047F
  }
  return false;
}

class LanguageWalk : public test::GameHarness, public ::testing::WithParamInterface<const char*> {
 protected:
  // The language table's English texts that Russian says otherwise.
  std::set<std::string> english_only() {
    std::set<std::string> out;
    const auto& loc = game_part<hv::Localisation>();
    for (const auto& k : hv::Localisation::keys())
      if (loc.*k.eng != loc.*k.rus && !(loc.*k.eng).empty()) out.insert(loc.*k.eng);
    return out;
  }
  void check_shown(const std::string& where) {
    // As found in Russian: "Выбрать" broke into "Выбрат" and "ь"; "Новый уровень!" ran
    // 130 px out of its badge.
    for (const std::string& out : test::texts_out_of_their_boxes(app().ui(), world()))
      ADD_FAILURE() << where << ": " << out;
    const bool eng = std::string(GetParam()) == "eng";
    const std::set<std::string> english = eng ? std::set<std::string>{} : english_only();
    for (const eng::UiItem& it : app().ui().items()) {
      if (!it.text || it.alpha <= 0.001f || it.text->text.empty()) continue;
      const std::string& s = it.text->text;
      eng::Object* o = world().get(it.object);
      const std::string path = o ? o->path() : "?";
      // The language switches name each language in its own words.
      if (path.rfind("PopUp_Settings/panel/but_rus/", 0) == 0 ||
          path.rfind("PopUp_Settings/panel/but_eng/", 0) == 0)
        continue;
      if (eng)
        EXPECT_FALSE(cyrillic(s)) << where << ": " << path << " says \"" << s << "\"";
      else
        EXPECT_EQ(english.count(s), 0u) << where << ": " << path << " says \"" << s << "\"";
    }
  }
};

TEST_P(LanguageWalk, EveryWindowAndTheGarageSpeakTheLanguageInForce) {
  const std::string lang = GetParam();
  auto store = [&](eng::PrefStore& p) {
    p.set_string("lang", lang);
    p.set_int("tutorial_stage", 13);
    p.set_float("money", 5000.0f);
    test::store_built_house(p, 2, 0, 2.0f);
    p.set_int("house_0_house_buying", 1);
    p.set_int("house_0_plant_active", 1);
    p.set_int("house_0_all_need_res", 1);
    test::store_requirement(p, 0, 0, "Глина", "clay", 3, 12, 0);
  };
  seed(store);
  start({.lang = lang});
  seconds(1.0f);
  check_shown("the town");
  for (const char* open : kWalkedWindows) {
    stop();
    seed(store);
    start({.lang = lang});
    seconds(0.5f);
    run(open);
    seconds(0.8f);
    check_shown(open);
  }
  stop();
  seed(store);
  start({.scene = "Garage", .lang = lang});
  seconds(1.0f);
  check_shown("the garage");
  // The road on the way, and at its finish (the win popup).
  stop();
  seed(store);
  start_road("Road_1", "clay", 12, 0);
  seconds(2.0f);
  check_shown("the road");
  ASSERT_TRUE(drive("careful").finished);
  seconds(1.0f);
  check_shown("the road's finish");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguageWalk, ::testing::Values("eng", "rus"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
