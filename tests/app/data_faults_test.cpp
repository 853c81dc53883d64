// The game's binary on a damaged copy of its data folder (HAULVILLE_DATA): --check-data
// names the fault and exits 1, a normal start either runs or stops with the same line,
// and a road that cannot be loaded sends the player back to the town. Never a signal, a
// hang or memory without bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/scene/loader.h"
#include "engine/store/pref_store.h"
#include "support/game_process.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

// A copy of the game's data folder, removed afterwards.
class DataCopy {
 public:
  // The process id keeps test processes running side by side apart, and the counter keeps copies
  // within one process apart. Clearing the path first drops what an earlier process with the same
  // id may have left. The data goes one level down, in "data", so the root has room for files that
  // are not part of it.
  DataCopy() {
    static int n = 0;
    root_ = fs::temp_directory_path() /
            ("hv_datacopy_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(eng::data_dir(), dir(), fs::copy_options::recursive);
  }
  // The error_code overload reports a failed removal without throwing, which in a destructor would
  // end the whole test program.
  ~DataCopy() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string dir() const { return (root_ / "data").string(); }
  std::string root() const { return root_.string(); }
  // Throws on text that is not JSON, so edit() works only on files that are still well formed. The
  // ordered type keeps the keys in file order, both for searching and for writing back.
  ordered_json read(const std::string& rel) const {
    return ordered_json::parse(test::read_text(dir() + "/" + rel));
  }
  // Replaces the whole file, or makes it if it is absent, which is how the cases add templates of
  // their own.
  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(dir() + "/" + rel, std::ios::binary) << text;
  }
  void write_json(const std::string& rel, const ordered_json& j) const { write(rel, j.dump()); }
  // Changes the JSON of one file.
  void edit(const std::string& rel, const std::function<void(ordered_json&)>& change) const {
    ordered_json j = read(rel);
    change(j);
    write_json(rel, j);
  }

 private:
  fs::path root_;
};

// The first generator in a tree of objects.
ordered_json* first_generator(ordered_json& j) {
  if (j.is_object()) {
    // An object's own generator wins over those deeper inside it. The pointer leads into j, so it
    // is good only while j lives and keeps its shape.
    if (j.contains("generate")) return &j["generate"];
    for (auto& [k, v] : j.items())
      if (ordered_json* g = first_generator(v)) return g;
  } else if (j.is_array()) {
    for (auto& v : j)
      if (ordered_json* g = first_generator(v)) return g;
  }
  return nullptr;
}
// Puts a change into the first generator of the first truck's template.
std::function<void(const DataCopy&)> truck_generator(std::function<void(ordered_json&)> change) {
  // The change is captured by value because the returned function runs later, inside the test,
  // when this call's argument is gone.
  return [change](const DataCopy& d) {
    // The file must hold a generator, as the result is dereferenced. Which one is first depends on
    // key order, and the generator_count_abc case expects it in the object
    // "breed/Player/cargo_woods".
    d.edit("templates/breed.json", [&](ordered_json& t) { change(*first_generator(t)); });
  };
}
// Adds a top object to the town.
std::function<void(const DataCopy&)> town_object(std::string json_text) {
  return [json_text](const DataCopy& d) {
    std::string town = test::read_text(d.dir() + "/scenes/Map.json");
    // Works on the text, so a very deep json_text is never parsed or dumped here. The new object
    // goes right behind the first bracket after "objects": [{A}] becomes [new,{A}]. The list must
    // already have an entry, or the added comma would make the file invalid.
    size_t at = town.find("\"objects\"");
    at = town.find('[', at) + 1;
    d.write("scenes/Map.json", town.substr(0, at) + json_text + "," + town.substr(at));
  };
}
// The innermost level is the leaf, so nested(3) is two "deep" objects around one leaf. Every level
// above the leaf nests an object and a list: nested(230) makes 2 * 229 + 1 = 459 JSON levels, 461
// inside the town's own object and list. That stays under the limit of 512 and so reaches the
// limit of 200 objects, while nested(5000) already fails on the JSON depth.
std::string nested(int levels) {
  std::string s;
  for (int i = 1; i < levels; ++i) s += R"({"name": "deep", "children": [)";
  s += R"({"name": "leaf"})";
  for (int i = 1; i < levels; ++i) s += "]}";
  return s;
}

struct Case {
  const char* name;
  std::function<void(const DataCopy&)> damage;
  const char* problem;  // a part of the line --check-data prints
  bool town_fails;      // the town (the first scene) cannot be loaded: a start stops with exit 1
};

class DamagedData : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedData, CheckDataNamesItAndAStartNeverCrashes) {
  DataCopy data;
  GetParam().damage(data);
  const std::vector<std::string> env{"HAULVILLE_DATA=" + data.dir()};
  auto check = test::run_game({"--check-data"}, env, 240);
  EXPECT_FALSE(check.hung);
  EXPECT_EQ(check.signal, 0) << check.err;
  EXPECT_EQ(check.code, 1) << check.out << check.err;
  EXPECT_NE(check.out.find(GetParam().problem), std::string::npos) << check.out;

  // Both files lie beside the data folder, not in it, so they can be written even when the case
  // has removed that folder.
  const std::string store = data.root() + "/prefs.sqlite3", script = data.root() + "/run.txt";
  std::ofstream(script) << "wait 1\nscene\nquit\n";
  auto start = test::run_game({"--headless", "--prefs", store, "--script", script}, env, 240);
  EXPECT_FALSE(start.hung);
  EXPECT_EQ(start.signal, 0) << start.err;
  // The check prints the problem on stdout, while a start that stops prints it on stderr.
  if (GetParam().town_fails) {
    EXPECT_EQ(start.code, 1);
    EXPECT_NE(start.err.find(GetParam().problem), std::string::npos) << start.err;
  } else {
    EXPECT_EQ(start.code, 0) << start.out << start.err;
    EXPECT_NE(start.out.find(R"("value":"Map")"), std::string::npos) << start.out;
  }
}

// Faults in the truck's template leave the town playable, so those rows expect a normal start; the
// others damage what the town itself needs. In nested_generators each count is exactly 100000 and
// only the two together pass the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedData,
    ::testing::Values(
        Case{
            "generator_count_abc", truck_generator([](auto& g) { g["count"] = "abc"; }),
            R"(templates/breed.json: object "breed/Player/cargo_woods", field generate.count: expected a whole number)",
            false},
        Case{"generator_first_one", truck_generator([](auto& g) { g["first"] = "one"; }),
             R"(field generate.first: expected a whole number)", false},
        Case{"generator_name_7", truck_generator([](auto& g) { g["name"] = 7; }),
             R"(field generate.name: expected a name with {n}, got an integer)", false},
        Case{"generator_grid_overflow", truck_generator([](auto& g) {
               g["count"] = 3;
               // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a product taken that
               // narrowly would look smaller than the limit.
               g["grid"] = {65536, 1, 65536};
             }),
             "field generate.grid: the grid has more than 100000 cells", false},
        Case{"scope_yes", town_object(R"({"name": "odd", "__scope": "yes"})"),
             R"(scenes/Map.json: object "odd", field __scope: unknown object key)", true},
        Case{"template_a_list",
             [](const DataCopy& d) {
               d.write("templates/odd.json", "[1, 2, 3]");
               // The town has to use the template, or a start would have no reason to meet the
               // fault.
               town_object(R"({"template": "odd"})")(d);
             },
             "the file must hold one object, got a list", true},
        Case{"nest_100000", town_object(nested(100000)),
             "scenes/Map.json: lists and objects nest more than 512 levels deep", true},
        Case{"nest_5000", town_object(nested(5000)),
             "scenes/Map.json: lists and objects nest more than 512 levels deep", true},
        Case{"nest_230", town_object(nested(230)), "objects nest more than 200 levels deep", true},
        Case{"nested_generators",
             town_object(R"({"generate": {"count": 100000}, "object": {"name": "a", "children": [
                 {"generate": {"count": 100000}, "object": {"name": "b"}}]}})"),
             "more than 100000 objects", true},
        Case{"template_multiplies_itself",
             [](const DataCopy& d) {
               std::string kids;
               // Ten copies of itself per level would mean 10^16 objects at level 16, so the
               // expansion has to be stopped by its depth.
               for (int i = 0; i < 10; ++i)
                 kids += std::string(i ? "," : "") + R"({"template": "boom"})";
               d.write("templates/boom.json", R"({"name": "boom", "children": [)" + kids + "]}");
               town_object(R"({"template": "boom"})")(d);
             },
             "templates nest more than 16 deep", true},
        Case{"no_data_folder", [](const DataCopy& d) { fs::remove_all(d.dir()); }, "not found",
             true},
        Case{"build_list_damaged",
             [](const DataCopy& d) { d.write("build.json", R"({"scenes": [)"); },
             "build.json: not valid JSON", true},
        Case{"build_list_missing", [](const DataCopy& d) { fs::remove(d.dir() + "/build.json"); },
             "build.json: file not found", true},
        Case{"build_list_not_names",
             [](const DataCopy& d) { d.write("build.json", R"({"scenes": ["Map", 3]})"); },
             R"(build.json: entry 1 of "scenes" is not a scene name)", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A delivery bought in the town goes to a road that cannot be loaded, or to a road whose
// truck cannot be built: the player is back in the town, the loading screen gone.
struct RoadCase {
  const char* name;
  // May damage only what a road needs: the town must still load, since the purchase is made there.
  std::function<void(const DataCopy&)> damage;
  const char* line;  // what stderr says
};
class BrokenRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(BrokenRoad, BuyingCratesForItLeavesThePlayerInTheTown) {
  DataCopy data;
  GetParam().damage(data);
  const std::string store = data.root() + "/prefs.sqlite3", script = data.root() + "/run.txt";
  {
    // The block ends this store's life before the game process opens the same file.
    eng::PrefStore s;
    ASSERT_TRUE(s.open(store));
    s.set_float("money", 50000);
    s.set_int("tutorial_stage", 999);
    s.set_int("tutorial_complite", 1);
    const std::string h = "house_1_";
    s.set_int(h + "house_buying", 1);
    s.set_int(h + "plant_active", 1);
    s.set_int(h + "all_need_res", 1);
    s.set_string(h + "need_res_name_0", "Кирпич");
    s.set_string(h + "need_res_id_0", "brick");
    // Ten needed against a current count of 0 leaves the house something to be delivered.
    s.set_int(h + "need_res_count_0", 10);
    s.set_int(h + "curr_res_count_0", 0);
    s.set_int(h + "res_id_0", 5);
  }
  std::ofstream(script) << R"(wait 3
click Intro/intro/img_play/but_play
wait 3
call pop_up_offline_gross OfflineGross But_Ok
wait 1
call SceneController ResourceShopController Settings 0
wait 1
click pop_up_res_shop/panel/but_plus
click pop_up_res_shop/panel/but_buy_money
wait 4
scene
active pop_up_loading
quit
)";
  auto end = test::run_game({"--headless", "--prefs", store, "--script", script},
                            {"HAULVILLE_DATA=" + data.dir()}, 240);
  EXPECT_FALSE(end.hung);
  EXPECT_EQ(end.signal, 0) << end.err;
  // An error line in a script makes the exit code 1, so 0 also says that no click or call was
  // refused.
  EXPECT_EQ(end.code, 0) << end.out << end.err;
  EXPECT_NE(end.out.find(R"({"cmd":"scene","value":"Map"})"), std::string::npos) << end.out;
  EXPECT_NE(end.out.find(R"({"cmd":"active pop_up_loading","value":false})"), std::string::npos)
      << end.out;
  // Being in the town proves little alone, as a purchase that never led to a road would end there
  // too. This line shows that the road was tried and given up.
  EXPECT_NE(end.err.find(GetParam().line), std::string::npos) << "stderr:\n" << end.err;
}

// The first row uses the same damage as generator_count_abc, which a plain start survives; here
// the road needs the truck. The wording differs by stage: "played" for the truck, "loaded" for the
// scene.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRoad,
    ::testing::Values(RoadCase{"truck_template",
                               truck_generator([](auto& g) { g["count"] = "abc"; }),
                               R"(cannot be played; back to "Map")"},
                      RoadCase{"road_scenes",
                               [](const DataCopy& d) {
                                 const ordered_json list = d.read("build.json");
                                 // Every scene whose name starts with "Road_" is damaged, so the
                                 // test does not depend on which road the purchase picks.
                                 // Searching backwards from position 0 can match only at the start
                                 // of the name.
                                 for (const std::string& s : list["scenes"])
                                   if (s.rfind("Road_", 0) == 0)
                                     d.edit("scenes/" + s + ".json", [](ordered_json& j) {
                                       j["objects"][0]["__scope"] = "yes";
                                     });
                               },
                               R"(cannot be loaded; back to "Map")"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
