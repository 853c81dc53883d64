/*
 * Checks the game's data tables and the components that read them: materials, trucks and interface
 * texts. Some tests call the lookup functions or fill a component by hand. Others build the
 * GameController object from its template and take Localisation, CarCharasteristic or
 * CargoController from it. The preference store and the device language are shared state read
 * while that object is built, so a test sets them first and builds second. Tests of changed tables
 * edit JSON copies, call apply(), and only then look at the content or build the object.
 */
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "core/car_charasteristic.h"
#include "core/content.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/resource_catalogue.h"
#include "core_fixture.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "support/changed_tables.h"

using hv::Localisation;

// ---- resource catalogue

TEST(ResourceCatalogue, LookupsCompareWholeStringsExactly) {
  struct Case {
    // An index of -1 marks a string that must find no row. The near misses cover a trailing space,
    // another case, a cut-off code, a code with a letter too many and "electric", since the table
    // spells it "electrik".
    const char* code;
    int index;
  };
  const Case codes[] = {{"wood", 0},   {"iron", 2},      {"iron_beam", 6}, {"electrik", 12},
                        {"paint", 15}, {"iron ", -1},    {"Iron", -1},     {"iro", -1},
                        {"woods", -1}, {"electric", -1}, {"", -1}};
  for (const Case& c : codes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(hv::resource_index_of(c.code), c.index);
    // A null row is turned into -1, so both lookups are held to the same expected number.
    const hv::ResourceInfo* r = hv::resource_by_code(c.code);
    EXPECT_EQ(r ? r->index : -1, c.index);
  }
  // Both names begin with the same five letters, so a lookup by prefix could mix them up.
  EXPECT_EQ(hv::resource_by_name_key("Железная балка")->code, "iron_beam");
  EXPECT_EQ(hv::resource_by_name_key("Железо")->code, "iron");
  EXPECT_EQ(hv::resource_by_name_key("Железо "), nullptr);
  EXPECT_EQ(hv::resource_by_name_key("Железная  балка"), nullptr);
  EXPECT_EQ(hv::resource_by_name_key("железо"), nullptr);
}

TEST(ResourceCatalogue, RowsFollowTheResourceIndex) {
  auto cat = hv::resource_catalogue();
  // The sixteen materials of the game first, then any the table adds.
  ASSERT_GE(cat.size(), 16u);
  EXPECT_EQ(cat[15].code, "paint");
  EXPECT_EQ(static_cast<int>(cat.size()), hv::resource_count());
  // The sets hold views, not copies of the text, so the catalogue's strings must stay in place
  // while they are used.
  std::set<std::string_view> codes, keys, cargo, texts;
  for (size_t i = 0; i < cat.size(); ++i) {
    EXPECT_EQ(cat[i].index, static_cast<int>(i));
    // Addresses are compared: resource_at must hand out the catalogue's own row, not an equal
    // copy.
    EXPECT_EQ(hv::resource_at(static_cast<int>(i)), &cat[i]);
    // Text keys count from one while indices count from zero: row 0 is res_1 and row 15 is res_16.
    EXPECT_EQ(cat[i].text_key, "res_" + std::to_string(i + 1));
    codes.insert(cat[i].code);
    keys.insert(cat[i].name_key);
    cargo.insert(cat[i].cargo_object);
    texts.insert(cat[i].text_key);
  }
  // A set drops duplicates, so each size equals the row count only if no two rows share that
  // value.
  EXPECT_EQ(codes.size(), cat.size());
  EXPECT_EQ(keys.size(), cat.size());
  EXPECT_EQ(cargo.size(), cat.size());
  EXPECT_EQ(texts.size(), cat.size());
  EXPECT_EQ(hv::resource_at(-1), nullptr);
  // The size itself is the first index past the end; with 16 rows, 15 is the last valid one.
  EXPECT_EQ(hv::resource_at(static_cast<int>(cat.size())), nullptr);
  // Wood is the one row whose names differ.
  EXPECT_EQ(cat[0].cargo_object, "cargo_woods");
  EXPECT_EQ(cat[0].crate_prefix, "wood_");
  EXPECT_EQ(cat[0].limit_field, &hv::CargoController::woods_max);
  EXPECT_EQ(cat[10].crate_count, 3);
}

TEST_F(CoreTest, NameKeyShowsItsOwnDisplayText) {
  // The shown texts are filled in by hand, so no template, stored language or ChangeLang call
  // takes part in this lookup.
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
  // Only indices 0 and 1 get a weight, which leaves index 2 a valid material beyond the end of the
  // list.
  c.res_tonn = {0.5f, 0.25f};
  EXPECT_EQ(c.limit_of(0), 20);
  EXPECT_EQ(c.limit_of(15), 7);
  EXPECT_EQ(c.limit_of(hv::resource_count()), 0);
  EXPECT_EQ(c.limit_of(-1), 0);
  EXPECT_EQ(c.tonn_of(1), 0.25f);
  EXPECT_EQ(c.tonn_of(2), 0.0f);  // a short scene list reads as nothing, not past its end
}

// ---- rows the tables add: no new member, no C++ edit

TEST_F(CoreTest, ALaterMaterialAndTruckAreRowsWithTheirTextsAndLimitInTheTemplate) {
  // The edits below stay in the copies held here until apply() loads them as the current content.
  test::ChangedTables t;
  // The next row of each table, whatever it holds today.
  const std::string res_key = "res_" + std::to_string(hv::resource_count() + 1);
  const std::string car_key = "car_" + std::to_string(hv::content().trucks.size() + 1);
  const std::string code = "material_" + std::to_string(hv::resource_count());
  // Row 4 is copied so that fields this test does not care about hold valid values. The fields set
  // below are those that identify the row or point to its own data; left alone, they would still
  // refer to the copied material.
  eng::Json sand = t.tables["materials.json"]["materials"][4];
  sand["code"] = code;
  sand["name_key"] = "Песок " + code;
  sand["text_key"] = res_key;
  sand["limit_field"] = code + "_max";
  sand["cargo"]["object"] = "cargo_" + code;
  t.tables["materials.json"]["materials"].push_back(sand);
  eng::Json truck = t.tables["trucks.json"]["trucks"][10];
  truck["name"] = "Volvo";
  truck["text_key"] = car_key;
  truck["camera"] = {
      {"distance", 12.5}, {"height", 6}, {"rotation_damping", 3}, {"height_damping", 1}};
  t.tables["trucks.json"]["trucks"].push_back(truck);
  // The limit goes under the name the new row gives in limit_field, which is how a material
  // without a C++ member gets one.
  t.component("CargoController")[code + "_max"] = 25;
  // Weights are listed by resource index, so the new one is appended just as its row was.
  t.component("CargoController")["res_tonn"].push_back(0.2);
  t.component("Localisation")["rus_" + res_key] = "Песок";
  t.component("Localisation")["eng_" + res_key] = "Sand";
  t.component("Localisation")["rus_" + car_key] = "Вольво";
  t.component("Localisation")["eng_" + car_key] = "Volvo";
  // Taken before apply(): the old count is the index the appended row will get.
  const int sand_index = hv::resource_count();
  t.apply();
  // The message is built only when the check fails, so problems[0] exists whenever it is read.
  ASSERT_TRUE(hv::content().problems.empty()) << hv::content().problems[0].text();
  ASSERT_EQ(hv::resource_count(), sand_index + 1);

  // Stored before the object is built, because Localisation picks its starting language then.
  eng::prefs().set_string("lang", "eng");
  eng::Object* o = hv::ensure_game_object(eng::TemplateRef{"GameController"});
  ASSERT_NE(o, nullptr);
  auto* cargo = o->get<hv::CargoController>();
  EXPECT_EQ(cargo->limit_of(sand_index), 25);
  EXPECT_EQ(cargo->limit_of(4), cargo->rock_max) << "the sixteen keep their members";
  auto* loc = o->get<Localisation>();
  ASSERT_NE(hv::resource_display_text(*loc, "Песок " + code), nullptr);
  EXPECT_EQ(*hv::resource_display_text(*loc, "Песок " + code), "Sand");
  eng::prefs().set_string("lang", "rus");
  // Storing "rus" does not change the texts by itself; ChangeLang reads the stored value and
  // copies that column into the current texts.
  loc->ChangeLang();
  EXPECT_EQ(*loc->curr_text(car_key), "Вольво");
  EXPECT_EQ(*loc->curr_text(res_key), "Песок");
  // Read back as any field is, by name.
  const eng::ComponentType* lt = eng::find_component_type("Localisation");
  ASSERT_NE(lt->field("curr_" + car_key), nullptr);
  EXPECT_EQ(lt->field("curr_" + car_key)->write(loc), "Вольво");
  EXPECT_EQ(lt->field("curr_car_99"), nullptr) << "no row names car_99";
  EXPECT_EQ(hv::truck_by_tagged_name("Volvo")->camera->distance, 12.5f);
  // check_data appends to the list it is given, so one list can gather the findings of both
  // components. It has to be cleared before it is used again.
  std::vector<std::pair<std::string, std::string>> problems;
  loc->check_data(problems);
  cargo->check_data(problems);
  EXPECT_TRUE(problems.empty()) << problems[0].first << ": " << problems[0].second;

  // A row whose texts the template lacks is named by the data check.
  t.component("Localisation").erase("eng_" + car_key);
  t.apply();
  // A new world has no GameController yet, so the next call builds one from the changed template
  // instead of returning the object made above.
  eng::World w;
  problems.clear();
  hv::ensure_game_object(eng::TemplateRef{"GameController"})
      ->get<Localisation>()
      ->check_data(problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].first, "eng_" + car_key);
}

TEST_F(CoreTest, FaultsOfTheTablesAreNamedByFileRowAndField) {
  test::ChangedTables t;
  // Each edit plants one fault of a different kind: a missing field, a wrong type, a duplicate
  // code, an empty list and a number out of range.
  t.tables["trucks.json"]["trucks"][3].erase("text_key");
  t.tables["trucks.json"]["trucks"][5]["camera"] = {
      {"distance", "far"}, {"height", 1}, {"rotation_damping", 2}, {"height_damping", 2}};
  t.tables["materials.json"]["materials"][7]["code"] = "wood";
  t.tables["roads.json"]["roads"] = eng::Json::array();
  t.tables["town_plots.json"]["vip_plots"][1]["house_kind"] = 99;
  t.apply();
  std::set<std::string> found;
  // Each problem becomes "file object field". An empty object name leaves two spaces in a row, as
  // in "roads.json  roads".
  for (const eng::DataProblem& p : hv::content().problems)
    found.insert(p.file + " " + p.object + " " + p.field);
  // Comparing whole sets also fails on a problem nobody planted, and the order of reporting does
  // not matter. Row numbers count from zero, so trucks[3] is "row 3"; the duplicate material is
  // named by its code instead.
  EXPECT_EQ(found,
            (std::set<std::string>{"trucks.json row 3 text_key",
                                   "trucks.json row 5 camera.distance", "materials.json wood code",
                                   "roads.json  roads", "town_plots.json VIP row 1 house_kind"}));
}

// ---- language table

namespace {
// Builds the GameController and returns its language table, or null if the object could not be
// made. The caller must set the stored and device languages beforehand, since they decide which
// column is shown.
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
  // Only "ru" leads to Russian; each other code tried here, "uk" and "be" included, falls back to
  // English.
  const Case cases[] = {{"ru", "rus"}, {"en", "eng"}, {"uk", "eng"}, {"be", "eng"}, {"de", "eng"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // Starts each case with an empty store. Otherwise the language saved by the previous case
    // would win over the device.
    eng::prefs().open_memory();
    eng::set_device_language(c.device);
    eng::World w;
    Localisation* loc = make_table();
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(eng::prefs().get_string("lang"), c.stored);
    EXPECT_EQ(Localisation::lang, c.stored);
    // The conversion to std::string makes this compare the text; two char pointers would be
    // compared by address.
    EXPECT_EQ(loc->curr_settings,
              std::string(c.stored) == "rus" ? loc->rus_settings : loc->eng_settings);
  }
}

TEST_F(CoreTest, StoredLanguageWinsOverTheDevice) {
  // Device and store disagree on purpose, so the result shows which of them was followed.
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
  // The switch below must be a real change, so the test stops here if the table did not start in
  // English.
  ASSERT_EQ(Localisation::lang, "eng");
  eng::prefs().set_string("lang", "rus");
  // Old lines are dropped so that the next log check can only be met by the call under test.
  eng::clear_log_lines();
  loc->ChangeLang();
  EXPECT_EQ(Localisation::lang, "rus");
  EXPECT_TRUE(eng::log_contains("Language Change Русский"));
  // Each key carries member pointers to its current, Russian and English text, so the loop covers
  // the whole table without naming fields.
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

  // At start-up it counts as no language at all (as found, every text stayed blank): the
  // device's rule picks one and stores it.
  {
    // The store still holds "fra" here, so the block covers an unknown language met at start-up
    // instead of at a switch.
    eng::set_device_language("de");
    eng::World w;
    Localisation* fresh = make_table();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(eng::prefs().get_string("lang"), "eng");
    EXPECT_EQ(fresh->curr_shop, fresh->eng_shop);
    // Needed beside the comparison above, which two blank texts would also pass.
    EXPECT_FALSE(fresh->curr_shop.empty());
  }
  {
    // A language stored as a number counts as none too.
    eng::prefs().set_int("lang", 1);
    // Russian this time, so the outcome differs from the "eng" of the block before and must come
    // from the device.
    eng::set_device_language("ru");
    eng::World w;
    Localisation* again = make_table();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(eng::prefs().get_string("lang"), "rus");
    EXPECT_EQ(again->curr_shop, again->rus_shop);
  }
  // The device language is set outside the world, so the end of a block does not undo it.
  eng::set_device_language("");
}

TEST_F(CoreTest, EveryTextKeyHasTextInBothLanguages) {
  Localisation* loc = make_table();
  ASSERT_NE(loc, nullptr);
  // The parts named in the message add up as 79 + 1 + 2 + 3 + 2 + 22 + 1 + 2 + 1 + 2 = 115. A new
  // key changes both the number and the message.
  EXPECT_EQ(Localisation::keys().size(), 115u)
      << "the table's 79 keys, the resource shop's choose_material, the pedals' brake and gas, "
         "the buttons' to_start, materials and buy_materials, the journey's pick_material and "
         "pick_house, the 22 words of the buttons, popups and switches, the rate's per_sec, the "
         "house's level and next_level, the journey's choose_house, the offline window's two "
         "lines for no time away";
  for (const auto& k : Localisation::keys()) {
    EXPECT_FALSE((loc->*k.rus).empty()) << "rus_" << k.name;
    EXPECT_FALSE((loc->*k.eng).empty()) << "eng_" << k.name;
    // curr_text returns the address of the member itself, so a text found this way follows later
    // language switches.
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
  // One entry per row of data/trucks.json, in its order.
  std::vector<std::string> names;
  for (const hv::TruckInfo& t : hv::content().trucks) names.push_back(t.name);
  EXPECT_EQ(cars->car_name, names);
  EXPECT_EQ(cars->car_name[0], "breed");
  // The lists are read by truck index, so each needs one entry per name.
  for (auto* list : {&cars->car_carrying, &cars->car_speed, &cars->car_power,
                     &cars->car_carying_lvl, &cars->car_speed_lvl, &cars->car_power_lvl})
    EXPECT_EQ(list->size(), names.size());
  EXPECT_GT(cars->carrying_of(0), 0.0f);
  // rfind with position 0 returns 0 exactly when the key begins with "car_". Building the object
  // from a fresh store must therefore write no truck keys.
  for (const std::string& k : eng::prefs().keys()) EXPECT_NE(k.rfind("car_", 0), 0u) << k;
}

TEST_F(CoreTest, TruckSaveIsIgnoredWithoutItsGateKey) {
  // The gate is car_carrying_0. Without it the whole truck save is passed over, even a valid speed
  // for truck 3.
  eng::prefs().set_float("car_speed_3", 999.0f);
  auto* cars =
      hv::ensure_game_object(eng::TemplateRef{"GameController"})->get<hv::CarCharasteristic>();
  EXPECT_NE(cars->car_speed[3], 999.0f);
}

TEST_F(CoreTest, TruckSaveOverridesEveryListOnceGated) {
  eng::PrefStore& p = eng::prefs();
  // This key opens the gate; the two after it test a middle truck and the last one.
  p.set_float("car_carrying_0", 4.2f);
  p.set_float("car_speed_3", 77.0f);
  const int last = static_cast<int>(hv::content().trucks.size()) - 1;
  p.set_float("car_power_lvl_" + std::to_string(last), 2.0f);
  auto* cars =
      hv::ensure_game_object(eng::TemplateRef{"GameController"})->get<hv::CarCharasteristic>();
  EXPECT_EQ(cars->car_carrying[0], 4.2f);
  EXPECT_EQ(cars->car_speed[3], 77.0f);
  EXPECT_EQ(cars->car_power_lvl[static_cast<size_t>(last)], 2.0f);
  EXPECT_EQ(cars->car_power[0], 0.0f);    // absent keys of a gated save read 0
  EXPECT_EQ(cars->car_name[0], "breed");  // names are never stored

  // Empties the store while the component keeps its numbers, so the keys counted below are those
  // Save writes.
  p.open_memory();
  cars->car_speed[5] = 81.0f;
  cars->Save();
  // These are the stored names, not the member names: the list car_carying_lvl is saved under
  // "car_carrying_lvl_".
  const char* prefixes[] = {"car_carrying_",     "car_speed_",     "car_power_",
                            "car_carrying_lvl_", "car_speed_lvl_", "car_power_lvl_"};
  for (int i = 0; i <= last; ++i)
    for (const char* k : prefixes) EXPECT_TRUE(p.has(k + std::to_string(i))) << k << i;
  // Six keys per truck and nothing else, so 11 trucks would give 66. A stored name would break the
  // count.
  EXPECT_EQ(p.keys().size(), 6u * static_cast<size_t>(last + 1));
  EXPECT_EQ(p.get_float("car_speed_5"), 81.0f);
}

TEST_F(CoreTest, ShortListsAndOutOfRangeTrucksDoNotCrash) {
  eng::prefs().set_float("car_carrying_0", 1.0f);
  eng::prefs().set_float("car_speed_2", 50.0f);
  // Made without a world or template, so Load and Save run only where the test calls them.
  hv::CarCharasteristic cars;
  cars.car_name = {"breed", "Jeep", "Kamaz"};
  cars.car_speed = {10.0f};  // a scene list shorter than the names
  // Load has to bring the lists up to the number of names: speed starts with one entry, yet the
  // stored value for index 2 must find a place.
  cars.Load();
  EXPECT_EQ(cars.speed_of(2), 50.0f);
  EXPECT_EQ(cars.carrying_of(0), 1.0f);
  cars.Save();
  EXPECT_EQ(eng::prefs().get_float("car_power_2"), 0.0f);
  // With three names the valid indices are 0 to 2, so 3 is the first one past the end.
  for (int bad : {-1, 3, 99}) {
    EXPECT_EQ(cars.speed_of(bad), 0.0f);
    EXPECT_EQ(cars.power_of(bad), 0.0f);
    EXPECT_EQ(cars.carrying_of(bad), 0.0f);
    EXPECT_EQ(cars.name_of(bad), "");
  }
  std::vector<std::pair<std::string, std::string>> problems;
  // Two names but one speed: the data check must report the mismatch that the accessors pass over
  // quietly.
  hv::CarCharasteristic scene;
  scene.car_name = {"breed", "Jeep"};
  scene.car_speed = {1.0f};
  scene.check_data(problems);
  EXPECT_FALSE(problems.empty());
}
