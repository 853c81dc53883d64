// Damaged and hostile data files: each is a problem naming its file, object and field,
// found at once and in bounded memory; never an abort, a signal or a hang. The limits of
// the scene format are generous: data right at a limit loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "support/engine/temp_data.h"

namespace {

// Numbers of every width a component may hold.
class Gauge : public eng::Component {
 public:
  int level = 0;
  float rate = 0;
  static void describe(eng::TypeBuilder<Gauge>& t) {
    t.field("level", &Gauge::level).field("rate", &Gauge::rate);
  }
};
ENG_COMPONENT(Gauge);

std::string scene_of(const std::string& objects) {
  return R"({"scene": "Bad", "objects": [)" + objects + "]}";
}
// An object with `levels` levels of children (the outermost is level 1).
std::string nested(int levels) {
  std::string s;
  for (int i = 1; i < levels; ++i) s += R"({"name": "n", "children": [)";
  s += R"({"name": "leaf"})";
  for (int i = 1; i < levels; ++i) s += "]}";
  return s;
}
// A generator of `count` copies of `object` (JSON text).
std::string generator(const std::string& gen, const std::string& object) {
  return R"({"generate": )" + gen + R"(, "object": )" + object + "}";
}
const std::string kCrates = R"({"name": "crates", "children": [)";

// Writes scenes/Bad.json and any templates it needs.
using Writer = std::function<void(test::TempData&)>;

struct Fault {
  const char* name;
  Writer write;
  const char* object;  // the start of the problem's object path
  const char* field;
  const char* message;  // a part of the problem's message
};

class DataFault : public ::testing::TestWithParam<Fault> {};

TEST_P(DataFault, IsAProblemNamingFileObjectAndField) {
  test::TempData data;
  GetParam().write(data);
  eng::World world;
  EXPECT_FALSE(world.load_scene_now("Bad"));
  ASSERT_FALSE(world.load_problems().empty());
  bool found = false;
  for (const eng::DataProblem& p : world.load_problems())
    if (p.file == "scenes/Bad.json" && p.object.rfind(GetParam().object, 0) == 0 &&
        p.field == GetParam().field && p.message.find(GetParam().message) != std::string::npos)
      found = true;
  EXPECT_TRUE(found) << "first problem: " << world.load_problems().front().text();
  EXPECT_LE(world.load_problems().size(), 20u) << "one fault, a few lines";
  EXPECT_TRUE(world.roots().empty()) << "nothing of a bad scene stays";
  // --check-data reads every scene and template the same way.
  auto all = eng::check_all_data({"Bad"});
  EXPECT_FALSE(all.empty());
}

// A bad scene of these objects, after the templates it uses.
Writer bad(std::string objects, std::vector<std::pair<std::string, std::string>> templates = {}) {
  return [objects, templates](test::TempData& d) {
    for (const auto& [name, text] : templates) d.write("templates/" + name + ".json", text);
    d.write("scenes/Bad.json", scene_of(objects));
  };
}
// The crates holder with a generator of plain objects: the generator's fields at fault.
Writer crates_made_by(const std::string& gen) {
  return bad(kCrates + generator(gen, R"({"name": "c"})") + "]}");
}
// Ten copies of itself in a template.
std::string boom() {
  std::string kids;
  for (int i = 0; i < 10; ++i) kids += std::string(i ? ", " : "") + R"({"template": "boom"})";
  return R"({"name": "boom", "children": [)" + kids + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFault,
    ::testing::Values(
        // Generator fields of the wrong type.
        Fault{"count_abc", crates_made_by(R"({"count": "abc"})"), "crates", "generate.count",
              "expected a whole number from 0 to 100000"},
        Fault{"first_one", crates_made_by(R"({"count": 2, "first": "one"})"), "crates",
              "generate.first", "expected a whole number"},
        Fault{"name_7", crates_made_by(R"({"count": 2, "name": 7})"), "crates", "generate.name",
              "expected a name with {n}"},
        Fault{"count_negative", crates_made_by(R"({"count": -1})"), "crates", "generate.count",
              "from 0 to 100000"},
        Fault{"last_number_past_range", crates_made_by(R"({"count": 5, "first": 1000000000})"),
              "crates", "generate.first", "is above 1000000000"},
        Fault{"unknown_generator_key", crates_made_by(R"({"count": 2, "cout": 3})"), "crates",
              "generate.cout", "unknown generator key"},
        // An int overflow and a division by zero in the placement, before.
        Fault{"grid_cells", crates_made_by(R"({"count": 3, "grid": [65536, 1, 65536]})"), "crates",
              "generate.grid", "more than 100000 cells"},
        Fault{"grid_zero", crates_made_by(R"({"count": 3, "grid": [0, 1, 1]})"), "crates",
              "generate.grid", "from 1 to 100000"},
        // A key the loader keeps for itself, given a string.
        Fault{"scope_yes", bad(R"({"name": "a", "__scope": "yes"})"), "a", "__scope",
              "unknown object key"},
        Fault{"template_is_a_list",
              bad(R"({"name": "a", "children": [{"template": "arr", "name": "x"}]})",
                  {{"arr", "[1, 2, 3]"}}),
              "a/x", "template", "the file must hold one object, got a list"},
        Fault{"transform_past_float", bad(R"({"name": "a", "position": [1e39, 0, 0]})"), "a",
              "position", "within the float's range"},
        Fault{"scale_past_float", bad(R"({"name": "a", "scale": 1e300})"), "a", "scale",
              "within the float's range"},
        Fault{"keep_not_boolean", bad(R"({"name": "a", "keep": 1})"), "a", "keep",
              "expected a boolean"},
        Fault{"override_components_not_object",
              bad(R"({"template": "box", "name": "b", "components": [1]})",
                  {{"box", R"({"name": "box"})"}}),
              "b", "components", "expected an object of component types"},
        // Stack overflows, before: 100 000 levels in the optimised build, 5000 under ASan.
        Fault{"nest_100000", bad(nested(100000)), "", "", "nest more than 512 levels deep"},
        Fault{"nest_5000", bad(nested(5000)), "", "", "nest more than 512 levels deep"},
        Fault{"nest_201", bad(nested(201)), "n/n/n/n/n/n/n/n", "",
              "objects nest more than 200 levels deep"},
        Fault{"component_value_nest_100000",
              bad(R"({"name": "a", "components": {"Gauge": {"level": )" + std::string(100000, '[') +
                  std::string(100000, ']') + "}}}"),
              "", "", "nest more than 512 levels deep"},
        // Hangs that took gigabytes, before.
        Fault{"nested_generators",
              bad(generator(R"({"count": 100000})",
                            R"({"name": "a", "children": [)" +
                                generator(R"({"count": 100000})", R"({"name": "b"})") + "]}")),
              "item_1", "generate.count", "more than 100000 objects"},
        Fault{
            "template_multiplies_itself", bad(R"({"template": "boom"})", {{"boom", boom()}}),
            "boom/boom/boom/boom/boom/boom/boom/boom/boom/boom/boom/boom/boom/boom/boom/boom/boom",
            "template", "templates nest more than 16 deep"},
        Fault{"template_copies",
              bad(R"({"name": "a", "children": [)" +
                      generator(R"({"count": 99999})", R"({"template": "big"})") + "]}",
                  {{"big", R"({"name": "big", "tag": ")" + std::string(64000, 'x') + R"("})"}}),
              "a/item_", "template", "would copy more than 20000000 values"},
        // Numbers a component's field cannot hold.
        Fault{"int_field_past_range",
              bad(R"({"name": "a", "components": {"Gauge": {"level": 10000000000}}})"), "a",
              "level", "from -2147483648 to 2147483647"},
        Fault{"int_field_unsigned_past_range",
              bad(R"({"name": "a", "components": {"Gauge": {"level": 18446744073709551615}}})"),
              "a", "level", "from -2147483648 to 2147483647"},
        Fault{"float_field_past_range",
              bad(R"({"name": "a", "components": {"Gauge": {"rate": -1e300}}})"), "a", "rate",
              "within the float's range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataLimits, DataRightAtEachLimitLoads) {
  test::TempData data;
  eng::World world;
  // 200 levels of objects.
  data.write("scenes/Deep.json", scene_of(nested(200)));
  EXPECT_TRUE(world.load_scene_now("Deep"))
      << (world.load_problems().empty() ? "" : world.load_problems()[0].text());
  // 100 000 objects in one file: a holder and 99 999 copies; one more is too many.
  for (int extra : {0, 1}) {
    data.write("scenes/Wide.json",
               scene_of(R"({"name": "h", "children": [)" +
                        generator(R"({"count": )" + std::to_string(99999 + extra) + "}",
                                  R"({"name": "c"})") +
                        "]}"));
    EXPECT_EQ(world.load_scene_now("Wide"), extra == 0) << extra;
  }
  ASSERT_FALSE(world.load_problems().empty());
  EXPECT_NE(world.load_problems()[0].message.find("more than 100000 objects"), std::string::npos);
  // Templates inside templates, 16 deep.
  for (int i = 0; i < 16; ++i)
    data.write("templates/t" + std::to_string(i) + ".json",
               R"({"name": "t)" + std::to_string(i) + R"(", "children": [)" +
                   (i < 15 ? R"({"template": "t)" + std::to_string(i + 1) + R"("})" : "") + "]}");
  data.write("scenes/Nested.json", scene_of(R"({"template": "t0"})"));
  EXPECT_TRUE(world.load_scene_now("Nested"))
      << (world.load_problems().empty() ? "" : world.load_problems()[0].text());
  // Numbers at the edges of their fields' types.
  data.write("scenes/Edges.json", scene_of(R"({"name": "g", "position": [3.4e38, -3.4e38, 0],
                          "components": {"Gauge": {"level": -2147483648, "rate": 3.4e38}}})"));
  ASSERT_TRUE(world.load_scene_now("Edges"))
      << (world.load_problems().empty() ? "" : world.load_problems()[0].text());
  EXPECT_EQ(world.find("g")->get<Gauge>()->level, -2147483648);
}

// A scene that cannot be loaded at run time leaves the player where they were, with that
// scene loaded afresh (a loading screen put up before the change is down again).
TEST(DataLimits, AFailedSceneChangeGoesBackToTheSceneItLeft) {
  test::TempData data;
  data.write("scenes/Town.json", scene_of(R"({"name": "loading", "active": false})"));
  data.write("scenes/Shop.json", scene_of(R"({"name": "counter"})"));
  data.write("scenes/Bad.json",
             scene_of(kCrates + generator(R"({"count": "abc"})", R"({"name": "c"})") + "]}"));
  eng::World world;
  world.set_build_list({"Town", "Shop", "Bad"});
  ASSERT_TRUE(world.load_scene_now("Town"));
  auto change = [&](auto target) {
    world.find_any("loading")->set_active(true);
    world.load_scene(target);
    world.run_frame(1.0f / 60.0f);
  };
  change("Bad");
  EXPECT_EQ(world.scene_name(), "Town");
  ASSERT_NE(world.find_any("loading"), nullptr);
  EXPECT_FALSE(world.find_any("loading")->active_self()) << "the loading screen is gone";
  // A missing file, and a build index the list does not have.
  change("Nowhere");
  EXPECT_EQ(world.scene_name(), "Town");
  EXPECT_FALSE(world.find_any("loading")->active_self());
  change(9);
  EXPECT_EQ(world.scene_name(), "Town");
  EXPECT_FALSE(world.find_any("loading")->active_self());
  // A scene that loads but cannot be played goes back to the one before it.
  world.load_scene("Shop");
  world.run_frame(1.0f / 60.0f);
  ASSERT_EQ(world.scene_name(), "Shop");
  world.leave_scene();
  world.run_frame(1.0f / 60.0f);
  EXPECT_EQ(world.scene_name(), "Town");
  // A broken scene left from the first one: back to the first.
  data.write("scenes/Shop.json", scene_of(R"({"name": 5})"));
  world.load_scene("Shop");
  world.run_frame(1.0f / 60.0f);
  EXPECT_EQ(world.scene_name(), "Town");
}

// A scene of many top objects with a fault at its end: everything it made goes, and the
// world's own objects are as they were (same objects, names, tags and children).
TEST(DataLimits, AFailedSceneOfManyObjectsLeavesTheWorldAsItWas) {
  test::TempData data;
  data.write("scenes/Many.json",
             scene_of(generator(R"({"count": 4000, "name": "counter"})",
                                R"({"tag": "shelf", "children": [{"name": "c"}]})") +
                      "," + generator(R"({"count": 4000, "name": "box_{n}"})", "{}") +
                      R"(, {"name": "late", "components": {"Gauge": {"level": "x"}}})"));
  eng::World world;
  eng::Object* counter = world.create("counter");
  counter->set_tag("shelf");
  eng::Object* box = world.create("box_7", counter);
  world.create("keeper")->set_tag("shelf");
  world.run_frame(1.0f / 60);
  auto picture = [&] {
    std::vector<std::string> p;
    for (eng::Object* r : world.roots()) {
      p.push_back(r->path() + "#" + r->tag());
      for (eng::ObjectId c : r->children()) p.push_back(world.get(c)->path());
    }
    for (eng::Object* o : world.find_all_with_tag("shelf")) p.push_back("shelf:" + o->path());
    return p;
  };
  const std::vector<std::string> before = picture();
  std::vector<eng::DataProblem> problems;
  world.begin_build();
  EXPECT_FALSE(eng::build_scene(world, "Many", problems));
  world.end_build();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.back().object, "late");
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(picture(), before) << "frame " << frame;
    EXPECT_EQ(world.find("counter"), counter);
    EXPECT_EQ(world.find("box_7"), box);
    EXPECT_EQ(world.find("box_8"), nullptr);
    world.run_frame(1.0f / 60);
  }
  // The same scene as a scene change: back to the scene it left, whole.
  data.write("scenes/Town.json", scene_of(R"({"name": "counter", "tag": "shelf"})"));
  world.set_build_list({"Town", "Many"});
  ASSERT_TRUE(world.load_scene_now("Town"));
  const std::vector<std::string> town = picture();
  world.load_scene("Many");
  world.run_frame(1.0f / 60);
  EXPECT_EQ(world.scene_name(), "Town");
  EXPECT_EQ(picture(), town);
}

// A fault inside a generator's object is one problem a copy: the build stops at a hundred
// (the fuzzer's slowest input: 100 000 copies, each with a generator past its range).
TEST(DataLimits, AFaultCopiedByAGeneratorIsToldAHundredTimesAtMost) {
  test::TempData data;
  const std::pair<std::string, std::string> cases[] = {
      {generator(R"({"count": 5000})", R"({"name": "a", "components": {"Gauge": {"level": "x"}}})"),
       "level"},
      {generator(R"({"count": 100000})", R"({"name": "a", "children": [)" +
                                             generator(R"({"count": 102000})", R"({"name": "b"})") +
                                             "]}"),
       "generate.count"},
  };
  for (const auto& [objects, field] : cases) {
    SCOPED_TRACE(field);
    data.write("scenes/Copies.json", scene_of(objects));
    eng::World world;
    EXPECT_FALSE(world.load_scene_now("Copies"));
    const auto& problems = world.load_problems();
    ASSERT_EQ(problems.size(), eng::kMaxProblems + 1);
    EXPECT_EQ(problems.front().field, field);
    EXPECT_NE(problems.back().message.find("the rest of the file is not read"), std::string::npos);
    EXPECT_TRUE(world.roots().empty());
  }
}

}  // namespace
