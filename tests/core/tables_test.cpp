#include <set>

#include "core/car_charasteristic.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/resource_catalogue.h"
#include "core_fixture.h"
#include "engine/scene/loader.h"

using hv::Localisation;

// ---- resource catalogue

TEST(ResourceCatalogue, LookupsCompareWholeStringsExactly) {
  struct Case {
    const char* code;
    int index;
  };
  const Case codes[] = {{"wood", 0},   {"iron", 2},      {"iron_beam", 6}, {"electrik", 12},
                        {"paint", 15}, {"iron ", -1},    {"Iron", -1},     {"iro", -1},
                        {"woods", -1}, {"electric", -1}, {"", -1}};
  for (const Case& c : codes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(hv::resource_index_of(c.code), c.index);
    const hv::ResourceInfo* r = hv::resource_by_code(c.code);
    EXPECT_EQ(r ? r->index : -1, c.index);
  }
  EXPECT_EQ(hv::resource_by_name_key("Железная балка")->code, "iron_beam");
  EXPECT_EQ(hv::resource_by_name_key("Железо")->code, "iron");
  EXPECT_EQ(hv::resource_by_name_key("Железо "), nullptr);
  EXPECT_EQ(hv::resource_by_name_key("Железная  балка"), nullptr);
  EXPECT_EQ(hv::resource_by_name_key("железо"), nullptr);
}

TEST(ResourceCatalogue, RowsFollowTheResourceIndex) {
  auto cat = hv::resource_catalogue();
  ASSERT_EQ(cat.size(), 16u);
  std::set<std::string_view> codes, keys, cargo;
  for (size_t i = 0; i < cat.size(); ++i) {
    EXPECT_EQ(cat[i].index, static_cast<int>(i));
    EXPECT_EQ(hv::resource_at(static_cast<int>(i)), &cat[i]);
    codes.insert(cat[i].code);
    keys.insert(cat[i].name_key);
    cargo.insert(cat[i].cargo_object);
  }
  EXPECT_EQ(codes.size(), 16u);
  EXPECT_EQ(keys.size(), 16u);
  EXPECT_EQ(cargo.size(), 16u);
  EXPECT_EQ(hv::resource_at(-1), nullptr);
  EXPECT_EQ(hv::resource_at(16), nullptr);
  // Wood is the one row whose names differ.
  EXPECT_EQ(cat[0].cargo_object, "cargo_woods");
  EXPECT_EQ(cat[0].crate_prefix, "wood_");
  EXPECT_EQ(cat[0].limit_field, &hv::CargoController::woods_max);
  EXPECT_EQ(cat[10].crate_count, 3);
}

TEST_F(CoreTest, NameKeyShowsItsOwnDisplayText) {
  Localisation loc;
  loc.curr_res_10 = "cinder blocks";
  loc.curr_res_15 = "roof tiles";
  loc.curr_res_16 = "paint";
  EXPECT_EQ(*hv::resource_display_text(loc, "Шлакоблок"), "cinder blocks");
  EXPECT_EQ(*hv::resource_display_text(loc, "Краска"), "paint");  // index 15 shows res_16
  EXPECT_EQ(*hv::resource_display_text(loc, "Черепица"), "roof tiles");
  EXPECT_EQ(hv::resource_display_text(loc, "Краска "), nullptr);
}

TEST(CargoData, LimitsAndWeightsAreReadByResourceIndex) {
  hv::CargoController c;
  c.woods_max = 20;
  c.paint_max = 7;
  c.res_tonn = {0.5f, 0.25f};
  EXPECT_EQ(c.limit_of(0), 20);
  EXPECT_EQ(c.limit_of(15), 7);
  EXPECT_EQ(c.limit_of(16), 0);
  EXPECT_EQ(c.limit_of(-1), 0);
  EXPECT_EQ(c.tonn_of(1), 0.25f);
  EXPECT_EQ(c.tonn_of(2), 0.0f);  // a short scene list reads as nothing, not past its end
}

// ---- language table

namespace {
Localisation* make_table() {
  eng::Object* o = hv::ensure_game_object(eng::TemplateRef{"GameController"});
  return o ? o->get<Localisation>() : nullptr;
}
}  // namespace

TEST_F(CoreTest, FirstStartTakesTheLanguageFromTheDevice) {
  struct Case {
    const char* device;
    const char* stored;
  };
  const Case cases[] = {{"ru", "rus"}, {"en", "eng"}, {"uk", "eng"}, {"be", "eng"}, {"de", "eng"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    eng::prefs().open_memory();
    eng::set_device_language(c.device);
    eng::World w;
    Localisation* loc = make_table();
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(eng::prefs().get_string("lang"), c.stored);
    EXPECT_EQ(Localisation::lang, c.stored);
    EXPECT_EQ(loc->curr_settings,
              std::string(c.stored) == "rus" ? loc->rus_settings : loc->eng_settings);
  }
}

TEST_F(CoreTest, StoredLanguageWinsOverTheDevice) {
  eng::set_device_language("ru");
  eng::prefs().set_string("lang", "eng");
  Localisation* loc = make_table();
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(Localisation::lang, "eng");
  EXPECT_EQ(loc->curr_tutorial_1, loc->eng_tutorial_1);
  EXPECT_EQ(eng::prefs().get_string("lang"), "eng");
}

TEST_F(CoreTest, SwitchingCopiesTheChosenColumnAndLogsEveryTime) {
  Localisation* loc = make_table();
  ASSERT_NE(loc, nullptr);
  ASSERT_EQ(Localisation::lang, "eng");
  eng::prefs().set_string("lang", "rus");
  eng::clear_log_lines();
  loc->ChangeLang();
  EXPECT_EQ(Localisation::lang, "rus");
  EXPECT_TRUE(eng::log_contains("Language Change Русский"));
  for (const auto& k : Localisation::keys()) EXPECT_EQ(loc->*k.curr, loc->*k.rus) << k.name;

  eng::clear_log_lines();
  loc->ChangeLang();  // the language already in force: copied and logged again
  EXPECT_TRUE(eng::log_contains("Language Change Русский"));

  eng::prefs().set_string("lang", "eng");
  loc->ChangeLang();
  EXPECT_TRUE(eng::log_contains("Language Change Английский"));
  for (const auto& k : Localisation::keys()) EXPECT_EQ(loc->*k.curr, loc->*k.eng) << k.name;
}

TEST_F(CoreTest, UnknownStoredLanguageChangesNothing) {
  Localisation* loc = make_table();
  ASSERT_NE(loc, nullptr);
  std::string before = loc->curr_shop;
  eng::prefs().set_string("lang", "fra");
  eng::clear_log_lines();
  loc->ChangeLang();
  EXPECT_EQ(loc->curr_shop, before);
  EXPECT_FALSE(eng::log_contains("Language Change"));

  // At start-up too: the texts in force stay as the template left them (empty).
  eng::World w;
  Localisation* fresh = make_table();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(eng::prefs().get_string("lang"), "fra");
  EXPECT_TRUE(fresh->curr_shop.empty());
}

TEST_F(CoreTest, EveryTextKeyHasTextInBothLanguages) {
  Localisation* loc = make_table();
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(Localisation::keys().size(), 82u)
      << "the table's 79 keys, the resource shop's choose_material, the pedals' brake and gas";
  for (const auto& k : Localisation::keys()) {
    EXPECT_FALSE((loc->*k.rus).empty()) << "rus_" << k.name;
    EXPECT_FALSE((loc->*k.eng).empty()) << "eng_" << k.name;
    EXPECT_EQ(loc->curr_text(k.name), &(loc->*k.curr));
  }
  EXPECT_EQ(loc->curr_text("no_such_key"), nullptr);
  // The data check reports nothing for the template.
  for (const eng::DataProblem& p : eng::check_all_data({}))
    EXPECT_NE(p.file, "templates/GameController.json") << p.text();
}

// ---- truck table

TEST_F(CoreTest, FreshStoreKeepsTheSceneTruckTable) {
  eng::Object* o = hv::ensure_game_object(eng::TemplateRef{"GameController"});
  ASSERT_NE(o, nullptr);
  auto* cars = o->get<hv::CarCharasteristic>();
  ASSERT_EQ(cars->car_name.size(), 15u);
  EXPECT_EQ(cars->car_name[0], "breed");
  for (auto* list : {&cars->car_carrying, &cars->car_speed, &cars->car_power,
                     &cars->car_carying_lvl, &cars->car_speed_lvl, &cars->car_power_lvl})
    EXPECT_EQ(list->size(), 15u);
  EXPECT_GT(cars->carrying_of(0), 0.0f);
  for (const std::string& k : eng::prefs().keys()) EXPECT_NE(k.rfind("car_", 0), 0u) << k;
}

TEST_F(CoreTest, TruckSaveIsIgnoredWithoutItsGateKey) {
  eng::prefs().set_float("car_speed_3", 999.0f);
  auto* cars =
      hv::ensure_game_object(eng::TemplateRef{"GameController"})->get<hv::CarCharasteristic>();
  EXPECT_NE(cars->car_speed[3], 999.0f);
}

TEST_F(CoreTest, TruckSaveOverridesEveryListOnceGated) {
  eng::PrefStore& p = eng::prefs();
  p.set_float("car_carrying_0", 4.2f);
  p.set_float("car_speed_3", 77.0f);
  p.set_float("car_power_lvl_14", 2.0f);
  auto* cars =
      hv::ensure_game_object(eng::TemplateRef{"GameController"})->get<hv::CarCharasteristic>();
  EXPECT_EQ(cars->car_carrying[0], 4.2f);
  EXPECT_EQ(cars->car_speed[3], 77.0f);
  EXPECT_EQ(cars->car_power_lvl[14], 2.0f);
  EXPECT_EQ(cars->car_power[0], 0.0f);    // absent keys of a gated save read 0
  EXPECT_EQ(cars->car_name[0], "breed");  // names are never stored

  p.open_memory();
  cars->car_speed[5] = 81.0f;
  cars->Save();
  const char* prefixes[] = {"car_carrying_",     "car_speed_",     "car_power_",
                            "car_carrying_lvl_", "car_speed_lvl_", "car_power_lvl_"};
  for (int i = 0; i < 15; ++i)
    for (const char* k : prefixes) EXPECT_TRUE(p.has(k + std::to_string(i))) << k << i;
  EXPECT_EQ(p.keys().size(), 90u);
  EXPECT_EQ(p.get_float("car_speed_5"), 81.0f);
}

TEST_F(CoreTest, ShortListsAndOutOfRangeTrucksDoNotCrash) {
  eng::prefs().set_float("car_carrying_0", 1.0f);
  eng::prefs().set_float("car_speed_2", 50.0f);
  hv::CarCharasteristic cars;
  cars.car_name = {"breed", "Jeep", "Kamaz"};
  cars.car_speed = {10.0f};  // a scene list shorter than the names
  cars.Load();
  EXPECT_EQ(cars.speed_of(2), 50.0f);
  EXPECT_EQ(cars.carrying_of(0), 1.0f);
  cars.Save();
  EXPECT_EQ(eng::prefs().get_float("car_power_2"), 0.0f);
  for (int bad : {-1, 3, 99}) {
    EXPECT_EQ(cars.speed_of(bad), 0.0f);
    EXPECT_EQ(cars.power_of(bad), 0.0f);
    EXPECT_EQ(cars.carrying_of(bad), 0.0f);
    EXPECT_EQ(cars.name_of(bad), "");
  }
  std::vector<std::pair<std::string, std::string>> problems;
  hv::CarCharasteristic scene;
  scene.car_name = {"breed", "Jeep"};
  scene.car_speed = {1.0f};
  scene.check_data(problems);
  EXPECT_FALSE(problems.empty());
}
