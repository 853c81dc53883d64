// The object model and the frame loop: lifecycle order, destroy, scene changes, time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "support/engine/temp_data.h"

namespace {

// One log for the whole process, which Probe's hooks and its sequence append to and the tests
// compare or count. Being a function-local static, it outlives each World and keeps its entries
// from test to test, so a test that reads it has to start from a cleared list.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

// Writes "label.step" to events() from each hook it overrides, so one list shows the order across
// several objects. Scenes and templates name it by the string "Probe" and fill its described
// fields. A test that gives two probes the same label can no longer tell their entries apart.
class Probe : public eng::Component {
 public:
  std::string label = "?";
  int counter = 0;
  // A handle, not a pointer: it reads as empty once its target is destroyed. In JSON it is written
  // as {"ref": path}, and a path that leads nowhere makes the load fail.
  eng::ObjRef other;
  std::vector<int> numbers;
  // Belongs to the class, so neither a new World nor SetUp resets it; a value set by one test is
  // still there in the next.
  static int shared_value;

  void on_wake() override { events().push_back(label + ".wake"); }
  void on_enable() override { events().push_back(label + ".enable"); }
  void on_disable() override { events().push_back(label + ".disable"); }
  void on_start() override { events().push_back(label + ".start"); }
  void on_fixed_step() override { events().push_back(label + ".fixed"); }
  void on_frame() override { events().push_back(label + ".frame"); }
  void on_late_step() override { events().push_back(label + ".late"); }
  void on_destroy() override { events().push_back(label + ".destroy"); }
  // Reached through the type's operation table with JSON arguments as well as from C++, which is
  // how the tests check that a wrongly typed argument is refused.
  void Bump(int by) { counter += by; }

  // Has no end of its own: it stops when the object that runs it is deleted. The wait comes before
  // the count, so nothing is counted at time zero, and after 0.5 s of game time counter is 1.
  eng::Sequence Ticks() {
    for (;;) {
      co_await eng::wait_seconds(0.5f);
      ++counter;
      events().push_back(label + ".tick");
    }
  }

  // The strings here are the keys that scene files must use; a key that is not described, such as
  // "lable", is a load problem. Renaming one breaks the JSON texts in the tests below, not the
  // build.
  static void describe(eng::TypeBuilder<Probe>& t) {
    t.field("label", &Probe::label)
        .field("counter", &Probe::counter)
        .field("other", &Probe::other)
        .field("numbers", &Probe::numbers)
        .shared("shared_value", &Probe::shared_value)
        .op("Bump", &Probe::Bump);
  }
};
int Probe::shared_value = 0;
ENG_COMPONENT(Probe);

// Shorter than the 0.02 s fixed step, so a single frame of this length may run no fixed step at
// all. Tests that need exactly one pass 0.02f instead.
constexpr float kFrame = 1.0f / 60.0f;

// Gives each test a fresh data folder and a fresh world. The order of the members matters: data is
// made before world and destroyed after it, so the folder is there for as long as the world is.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { events().clear(); }
  test::TempData data;
  eng::World world;
};

TEST_F(SceneTest, LifecycleRunsInTheDocumentedOrder) {
  data.write("scenes/A.json", R"({"scene": "A", "objects": [
      {"name": "top", "components": {"Probe": {"label": "top"}},
       "children": [{"name": "hidden", "active": false, "components": {"Probe": {"label": "hidden"}}}]}]})");
  ASSERT_TRUE(world.load_scene_now("A"));
  // Loading wakes and enables but does not start: the start is owed to the first frame. The hidden
  // child is made by the load, yet logs nothing.
  EXPECT_EQ(events(), (std::vector<std::string>{"top.wake", "top.enable"}));
  events().clear();
  world.run_frame(0.02f);  // exactly one fixed step is due
  EXPECT_EQ(events(),
            (std::vector<std::string>{"top.start", "top.fixed", "top.frame", "top.late"}));

  // A hidden object wakes only when first shown, and starts before its first frame step.
  events().clear();
  // find_any is needed because find skips inactive objects, and "hidden" is still inactive here.
  world.find_any("top/hidden")->set_active(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"hidden.wake", "hidden.enable"}));
  events().clear();
  world.run_frame(0.001f);  // no fixed step due
  // Each phase goes over all components before the next phase begins: the owed start first, then
  // both frame steps, then both late steps. The parent comes before its child within a phase.
  EXPECT_EQ(events(), (std::vector<std::string>{"hidden.start", "top.frame", "hidden.frame",
                                                "top.late", "hidden.late"}));
  // Hiding the parent disables the child too.
  events().clear();
  world.find("top")->set_active(false);
  EXPECT_EQ(events(), (std::vector<std::string>{"top.disable", "hidden.disable"}));
  EXPECT_EQ(world.find("top"), nullptr) << "find sees active objects only";
  EXPECT_NE(world.find_any("top"), nullptr);
}

// Follows one destroy from inside a frame: the handle and the name go during the killer's step,
// while the on_destroy hook runs once and the object has gone by the time run_frame returns.
TEST_F(SceneTest, DestroyIsDeferredAndHandlesGoStale) {
  eng::Object* a = world.create("a");
  a->add<Probe>()->label = "a";
  eng::Object* child = world.create("child", a);
  eng::ObjRef ref_a(a), ref_child(child);
  world.run_frame(kFrame);
  events().clear();

  // Inside a frame: marked at once, deleted at the frame's end.
  struct Killer : eng::Component {
    // Held as a handle so that the killer's step in the second frame finds it empty and does
    // nothing; a raw pointer would dangle by then.
    eng::ObjRef victim;
    bool seen_gone = false;
    void on_frame() override {
      if (eng::Object* v = victim.get()) {
        world().destroy(v);
        // Read in the same step, right after destroy(), so it proves that the handle and the name
        // are gone before the frame ends and not merely after it.
        seen_gone = !victim && !world().find("a");
      }
    }
    static void describe(eng::TypeBuilder<Killer>&) {}
  };
  // Made at the top level, not under "a": as a child it would go with its victim, and k could not
  // be read after the frame.
  Killer* k = world.create("killer")->add<Killer>();
  k->victim = ref_a;
  world.run_frame(kFrame);
  EXPECT_TRUE(k->seen_gone);
  EXPECT_FALSE(ref_a);
  EXPECT_FALSE(ref_child) << "children go with their parent";
  EXPECT_EQ(std::count(events().begin(), events().end(), "a.destroy"), 1);
  // The victim was made first, so it ran this frame's step before the killer's; never again.
  EXPECT_EQ(std::count(events().begin(), events().end(), "a.frame"), 1);
  world.run_frame(kFrame);
  EXPECT_EQ(std::count(events().begin(), events().end(), "a.frame"), 1);

  // A reused slot never brings an old handle back to life.
  eng::Object* b = world.create("b");
  EXPECT_FALSE(ref_a);
  EXPECT_EQ(eng::ObjRef(b).get(), b);
}

TEST_F(SceneTest, DestroyAfterADelayUsesGameTime) {
  eng::Object* a = world.create("a");
  eng::ObjRef ref(a);
  world.destroy_after(a, 0.2f);
  // Eleven frames of 1/60 s make 0.183 s, just short of the 0.2 s delay.
  for (int i = 0; i < 11; ++i) world.run_frame(kFrame);
  EXPECT_TRUE(ref) << "0.183 s have passed";
  // Twelve frames add up to 0.2 s only nominally, and float rounding may leave the sum a hair
  // below it. The thirteenth frame takes the time clearly past the delay.
  world.run_frame(kFrame);
  world.run_frame(kFrame);
  EXPECT_FALSE(ref);
}

TEST_F(SceneTest, PersistentObjectsSurviveASceneChange) {
  data.write("scenes/A.json",
             R"({"scene": "A", "objects": [{"name": "keeper"}, {"name": "local"}]})");
  data.write("scenes/B.json", R"({"scene": "B", "objects": [{"name": "b_thing"}]})");
  world.set_build_list({"A", "B"});
  ASSERT_TRUE(world.load_scene_now("A"));
  eng::Object* keeper = world.find("keeper");
  keeper->keep_across_scenes();
  // A handle, because the object is deleted by the change of scene and a pointer to it could not
  // be tested afterwards.
  eng::ObjRef local(world.find("local"));
  // The number is an index into the build list set above: 0 is "A", 1 is "B". The call only asks
  // for the change; the old scene stays current until the frame has run.
  world.load_scene(1);
  EXPECT_EQ(world.scene_name(), "A") << "the change waits for the end of the frame";
  world.run_frame(kFrame);
  EXPECT_EQ(world.scene_name(), "B");
  // Compares addresses: the very same object has to survive, not a copy of it made in the new
  // scene.
  EXPECT_EQ(world.find("keeper"), keeper);
  EXPECT_FALSE(local);
  EXPECT_NE(world.find("b_thing"), nullptr);
  EXPECT_EQ(world.current_scene_index(), 1);
}

TEST_F(SceneTest, TimeScaleZeroHoldsPhysicsSequencesAndTweens) {
  eng::Object* o = world.create("o");
  Probe* p = o->add<Probe>();
  p->label = "p";
  p->start_sequence(p->Ticks());
  eng::tween_local_position(*o, {10, 0, 0}, 1.0f, eng::Ease::Linear);
  // Set before any frame has run, so no fixed step, wait or tween can have moved on before the
  // count begins.
  world.time().set_scale(0);
  events().clear();
  // Two seconds of real frames. At scale 1 they would finish the 1 s tween and tick four times, so
  // the zeros below cannot come from too short a run.
  for (int i = 0; i < 120; ++i) world.run_frame(kFrame);
  EXPECT_EQ(p->counter, 0);
  EXPECT_FLOAT_EQ(o->local_position().x, 0.0f);
  EXPECT_EQ(std::count(events().begin(), events().end(), "p.fixed"), 0);

  world.time().set_scale(1);
  // Thirty frames are 0.5 s of game time: one 0.5 s wait, half of a linear 1 s tween to x = 10 (so
  // 5), and 0.5 / 0.02 = 25 fixed steps. None of the two seconds held at scale 0 is caught up.
  for (int i = 0; i < 30; ++i) world.run_frame(kFrame);
  EXPECT_EQ(p->counter, 1) << "one 0.5 s wait is over";
  EXPECT_NEAR(o->local_position().x, 5.0f, 1e-3f);
  EXPECT_EQ(std::count(events().begin(), events().end(), "p.fixed"), 25) << "0.5 s of 0.02 s steps";
  // The sequence ends with its object.
  world.destroy(o);
  // Destroying outside a frame defers the deletion, so the sequence still counts here and leaves
  // with its object in the next frame.
  EXPECT_EQ(world.running_sequences(), 1u);
  world.run_frame(kFrame);
  EXPECT_EQ(world.running_sequences(), 0u);
}

TEST_F(SceneTest, TweensLandExactlyAndRunTheirCompletionOnce) {
  eng::Object* o = world.create("o");
  int done = 0;
  eng::tween_scale(*o, {0, 0, 0}, 0.25f).on_complete([&] { ++done; });
  eng::tween_local_x(*o, 3.0f, 0.0f);  // zero length: at once
  EXPECT_FLOAT_EQ(o->local_position().x, 3.0f);
  // Twenty frames are 0.33 s, past the 0.25 s tween. The scale is then compared exactly, so the
  // last update must write the end value itself, not one interpolated close to it.
  for (int i = 0; i < 20; ++i) world.run_frame(kFrame);
  EXPECT_EQ(o->local_scale(), glm::vec3(0));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(world.tweens().count(), 0u);
  // A tween whose target is gone ends silently.
  eng::Object* gone = world.create("gone");
  eng::tween_local_position(*gone, {1, 1, 1}, 1.0f).on_complete([&] { ++done; });
  world.destroy(gone);
  // Seventy frames are 1.17 s, longer than the 1 s tween. Had it outlived its target, its
  // completion would have run by now and made done 2.
  for (int i = 0; i < 70; ++i) world.run_frame(kFrame);
  EXPECT_EQ(done, 1);
}

// A window clears its own motions only: a tween elsewhere (another window's closing
// slide with its completion step) runs on to its end.
TEST_F(SceneTest, ClearingUnderAnObjectEndsOnlyItsOwnTweens) {
  eng::Object* shop = world.create("shop");
  eng::Object* tab = world.create("tab", shop);
  eng::Object* other = world.create("other");
  int other_done = 0, tab_done = 0;
  eng::tween_local_x(*tab, 5.0f, 0.3f).on_complete([&] { ++tab_done; });
  eng::tween_scale(*shop, {2, 2, 2}, 0.3f);
  eng::tween_local_x(*other, 7.0f, 0.3f).on_complete([&] { ++other_done; });
  world.run_frame(kFrame);
  // Covers the object itself and what is below it: the scale of shop and the slide of tab both go,
  // which leaves one tween of three.
  world.tweens().clear_under(shop->id());
  EXPECT_EQ(world.tweens().count(), 1u);
  for (int i = 0; i < 30; ++i) world.run_frame(kFrame);
  EXPECT_EQ(other_done, 1);
  EXPECT_FLOAT_EQ(other->local_position().x, 7.0f);
  EXPECT_EQ(tab_done, 0);
  // A cleared tween stops where it is: it neither jumps to its end value nor runs its completion
  // step.
  EXPECT_LT(tab->local_position().x, 5.0f);
  // An owner's motions: only those, and of one target when asked.
  eng::Object* window = world.create("window");
  int slid = 0;
  // The owner is not the target: window owns motions of other and tab, which are not its children,
  // so clear_under(window) would be no substitute.
  eng::tween_local_x(*other, 1.0f, 0.3f).owned_by(window->id());
  eng::tween_scale(*other, {3, 3, 3}, 0.3f).owned_by(window->id());
  eng::tween_local_x(*tab, 2.0f, 0.3f).owned_by(window->id()).on_complete([&] { ++slid; });
  eng::tween_scale(*tab, {4, 4, 4}, 0.3f);
  // With a target given, only the owner's two tweens of other go. Tab keeps two, one owned and one
  // without an owner.
  world.tweens().clear_owned_by(window->id(), other->id());
  EXPECT_EQ(world.tweens().count(), 2u);
  // Without a target, the owner's remaining tween goes too, wherever it plays, and its completion
  // step is never run.
  world.tweens().clear_owned_by(window->id());
  EXPECT_EQ(world.tweens().count(), 1u) << "the tween of no owner runs on";
  for (int i = 0; i < 30; ++i) world.run_frame(kFrame);
  EXPECT_EQ(slid, 0);
  EXPECT_EQ(tab->local_scale(), glm::vec3(4));
}

TEST_F(SceneTest, ScenesSetFieldsReferencesTemplatesAndGenerators) {
  data.write(
      "templates/crate.json",
      R"({"name": "crate", "components": {"Probe": {"label": "crate", "other": {"ref": "."}}},
      "children": [{"name": "lid"}]})");
  data.write("scenes/A.json", R"({"scene": "A", "objects": [
      {"name": "holder", "components": {"Probe": {"label": "h", "numbers": [1, 2, 3], "other": {"ref": "bed/box_2"}}}},
      {"name": "bed", "children": [
        {"generate": {"count": 6, "first": 1, "name": "box_{n}", "grid": [2, 2, 2], "step": [1, 10, 100]},
         "object": {"name": "x"}}]},
      {"template": "crate", "name": "placed", "position": [5, 0, 0],
       "components": {"Probe": {"counter": 7}}}]})");
  ASSERT_TRUE(world.load_scene_now("A"))
      << (world.load_problems().empty() ? "" : world.load_problems()[0].text());
  Probe* h = world.find("holder")->get<Probe>();
  EXPECT_EQ(h->numbers, (std::vector<int>{1, 2, 3}));
  // The holder stands before "bed" in the file, so its reference can only be resolved once the
  // later objects and the generated copies exist.
  EXPECT_EQ(h->other.get(), world.find("bed/box_2"));
  // Copy k sits at step * (k % nx, k / (nx*nz), (k / nx) % nz).
  EXPECT_EQ(world.find("bed/box_4")->local_position(), glm::vec3(1, 0, 100));
  // Numbering starts at 1, so box_4 is copy k = 3: x = 3 % 2 = 1, y = 3 / 4 = 0, z = (3 / 2) % 2 =
  // 1, which the step turns into (1, 0, 100). Here k = 4 fills the first layer and goes up one: x
  // = 0, y = 4 / 4 = 1, z = (4 / 2) % 2 = 0.
  EXPECT_EQ(world.find("bed/box_5")->local_position(), glm::vec3(0, 10, 0));
  Probe* placed = world.find("placed")->get<Probe>();
  // The scene gives only "counter" for this Probe. Overrides are merged field by field, so the
  // template's label stays.
  EXPECT_EQ(placed->label, "crate");
  EXPECT_EQ(placed->counter, 7);
  EXPECT_EQ(placed->other.get(), world.find("placed")) << "a template's references stay inside it";
  // A copy of a template carries the "(Clone)" suffix and its own references.
  eng::Object* c = world.spawn(eng::TemplateRef{"crate"}, {1, 2, 3}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), "crate(Clone)");
  EXPECT_EQ(c->get<Probe>()->other.get(), c);
  EXPECT_NE(c->find_child("lid"), nullptr);
  // Registered operations and class-wide fields are reachable by name.
  const eng::ComponentType* t = eng::find_component_type("Probe");
  // An empty result means success. The arguments come as a JSON array, one entry for each
  // parameter.
  ASSERT_TRUE(t->op("Bump")->call(h, eng::Json::array({4})).empty());
  EXPECT_EQ(h->counter, 4);
  EXPECT_FALSE(t->op("Bump")->call(h, eng::Json::array({"x"})).empty());
  Probe::shared_value = 9;
  // write() reads the field out as JSON. A class-wide field needs no instance, hence the null
  // pointer.
  EXPECT_EQ(t->field("shared_value")->write(nullptr), 9);
}

// A generator's values of the wrong type or out of range are problems naming the field,
// never an exception out of the loader nor an overflow of the copies' numbers.
TEST_F(SceneTest, BadGeneratorValuesAreProblemsOfTheirField) {
  struct Case {
    const char* generate;
    const char* field;  // the problem's field; nullptr: the scene loads
  };
  // Several values sit just past an edge: 100001 is one over the greatest count, and "first"
  // 2147483647 with two copies would number the second one 2147483648, which no int holds. The
  // count 18446744073709551615 fits only an unsigned 64-bit number, so it must not wrap to -1 or
  // be cut short.
  const Case cases[] = {
      {R"({"count": "many"})", "generate.count"},
      {R"({"count": 2.5})", "generate.count"},
      {R"({"count": 100001})", "generate.count"},
      {R"({"count": -1})", "generate.count"},
      {R"({"count": 18446744073709551615})", "generate.count"},
      {R"({"count": 2, "first": 2147483647})", "generate.first"},
      {R"({"count": 2, "name": 5})", "generate.name"},
      {R"({"count": 3, "grid": [4000000000, 1, -7], "step": [1, 0, 0]})", "generate.grid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generate);
    data.write("scenes/G.json", std::string(R"({"scene": "G", "objects": [{"generate": )") +
                                    c.generate + R"(, "object": {"name": "x"}}]})");
    // Every case rewrites the same file name, and parsed files are cached by name; emptying the
    // cache makes the load read this case's text.
    eng::clear_data_cache();
    const bool loaded = world.load_scene_now("G");
    if (!c.field) {
      EXPECT_TRUE(loaded);
      ASSERT_NE(world.find("item_3"), nullptr);
      EXPECT_EQ(world.find("item_3")->local_position(), glm::vec3(2, 0, 0));
      continue;
    }
    EXPECT_FALSE(loaded);
    ASSERT_FALSE(world.load_problems().empty());
    EXPECT_EQ(world.load_problems()[0].field, c.field) << world.load_problems()[0].text();
  }
}

// Objects nested past any real scene's depth are a problem of the file, not a stack overflow.
TEST_F(SceneTest, ObjectsNestedTooDeepAreAProblem) {
  // Each object adds two levels of JSON, itself and its "children" list, and the scene adds two
  // more, so n objects nest 2n + 2 deep. That decides which of the two limits is met first.
  auto chain = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < n; ++i) s += "]}";
    return R"({"scene": "D", "objects": [)" + s + "]}";
  };
  data.write("scenes/D.json", chain(200));
  eng::clear_data_cache();
  EXPECT_TRUE(world.load_scene_now("D"));
  // 10002 levels of JSON are far over 512, so the text is refused for its nesting before objects
  // are counted.
  data.write("scenes/D.json", chain(5000));
  eng::clear_data_cache();
  EXPECT_FALSE(world.load_scene_now("D"));
  ASSERT_FALSE(world.load_problems().empty());
  EXPECT_EQ(world.load_problems()[0].message, "lists and objects nest more than 512 levels deep");
  // 201 objects make only 404 levels of JSON, within 512, so this reaches the check on objects and
  // fails it by one.
  data.write("scenes/D.json", chain(201));
  eng::clear_data_cache();
  EXPECT_FALSE(world.load_scene_now("D"));
  ASSERT_FALSE(world.load_problems().empty());
  EXPECT_EQ(world.load_problems()[0].message, "objects nest more than 200 levels deep");
}

// Fields of a data table's rows: one per accepted key, kept in a map.
class Ledger : public eng::Component {
 public:
  // The transparent comparator std::less<> allows lookups by string_view without building a
  // std::string. It is part of the map's type, so the expected map in the test has to spell it
  // too.
  std::map<std::string, int, std::less<>> score;
  // Gets the key without its prefix: "score_red" is asked about as "red". A key refused here is an
  // unknown field to the loader, as "score_green" is in the malformed scenes below.
  static bool known(std::string_view key) { return key == "red" || key == "blue"; }
  static void describe(eng::TypeBuilder<Ledger>& t) {
    t.keyed_fields("score_", &Ledger::score, known);
  }
};
ENG_COMPONENT(Ledger);

TEST_F(SceneTest, KeyedFieldsTakeTheKeysTheirTableKnowsAndGeneratedMarksAreNotRead) {
  data.write("templates/book.json", R"({"generated_by": "a generator", "name": "book",
      "components": {"Ledger": {"score_red": 1, "score_blue": 2}}})");
  data.write("scenes/A.json", R"({"scene": "A", "generated_by": "a generator", "objects": [
      {"template": "book", "name": "kept", "components": {"Ledger": {"score_blue": 5}}}]})");
  ASSERT_TRUE(world.load_scene_now("A"))
      << (world.load_problems().empty() ? "" : world.load_problems()[0].text());
  Ledger* l = world.find("kept")->get<Ledger>();
  // Red comes from the template and blue from the scene: an override replaces its own key and
  // leaves the rest of the map alone.
  EXPECT_EQ(l->score, (std::map<std::string, int, std::less<>>{{"blue", 5}, {"red", 1}}));
  const eng::ComponentType* t = eng::find_component_type("Ledger");
  ASSERT_NE(t->field("score_red"), nullptr);
  EXPECT_EQ(t->field("score_red")->write(l), 1);
  // Compares addresses: asking again for a keyed field must return the same field object.
  EXPECT_EQ(t->field("score_red"), t->field("score_red")) << "built once";
  EXPECT_EQ(t->field("score_green"), nullptr);
  // The prefix alone leaves an empty key, which known() refuses. A key without its prefix is no
  // field either.
  EXPECT_EQ(t->field("score_"), nullptr);
  EXPECT_EQ(t->field("red"), nullptr);
}

// A scene text and the place its first problem must name. An empty string expects that part of the
// problem to be empty, as for broken JSON, where no object was reached.
struct BadCase {
  const char* name;
  const char* scene;
  const char* object;
  const char* component;
  const char* field;
};

// Does not derive from SceneTest, so each case makes its own folder and world, and events() is not
// cleared for it.
class MalformedScene : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedScene, StopsLoadingWithFileObjectComponentAndField) {
  test::TempData data;
  eng::World world;
  data.write("scenes/Good.json", R"({"scene": "Good", "objects": [{"name": "stays"}]})");
  data.write("scenes/Bad.json", GetParam().scene);
  // A good scene is loaded first, so the bad one fails as a change from a working scene and not as
  // the first load of an empty world.
  ASSERT_TRUE(world.load_scene_now("Good"));
  EXPECT_FALSE(world.load_scene_now("Bad"));
  ASSERT_FALSE(world.load_problems().empty());
  // Only the first problem is compared, so each scene text should hold a single fault, or one that
  // is sure to be told first.
  const eng::DataProblem& p = world.load_problems().front();
  EXPECT_EQ(p.file, "scenes/Bad.json");
  EXPECT_EQ(p.object, GetParam().object);
  EXPECT_EQ(p.component, GetParam().component);
  EXPECT_EQ(p.field, GetParam().field);
  // In "missing_template" the object "half" is itself faultless and stands before the fault, so
  // this also shows that good objects of a failed scene are removed.
  EXPECT_EQ(world.find("half"), nullptr) << "nothing of a bad scene stays";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScene,
    ::testing::Values(
        BadCase{"bad_json", R"({"scene": "Bad", "objects": [ {"name": )", "", "", ""},
        BadCase{"unknown_component",
                R"({"scene": "Bad", "objects": [{"name": "half", "components": {"Nope": {}}}]})",
                "half", "Nope", ""},
        BadCase{
            "unknown_field",
            R"({"scene": "Bad", "objects": [{"name": "half", "components": {"Probe": {"lable": "x"}}}]})",
            "half", "Probe", "lable"},
        BadCase{
            "unknown_key",
            R"({"scene": "Bad", "objects": [{"name": "half", "components": {"Ledger": {"score_green": 1}}}]})",
            "half", "Ledger", "score_green"},
        BadCase{
            "wrong_type",
            R"({"scene": "Bad", "objects": [{"name": "half", "components": {"Probe": {"counter": "ten"}}}]})",
            "half", "Probe", "counter"},
        BadCase{
            "wrong_entry",
            R"({"scene": "Bad", "objects": [{"name": "half", "children": [{"name": "k", "components": {"Probe": {"numbers": [1, "b"]}}}]}]})",
            "half/k", "Probe", "numbers"},
        BadCase{
            "missing_ref",
            R"({"scene": "Bad", "objects": [{"name": "half", "components": {"Probe": {"other": {"ref": "nowhere"}}}}]})",
            "half", "Probe", "other"},
        BadCase{
            "missing_template",
            R"({"scene": "Bad", "objects": [{"name": "half", "components": {}}, {"template": "ghost"}]})",
            "ghost", "", "template"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {
// A component that destroys its own object as soon as it wakes.
class SelfDestruct : public eng::Component {
 public:
  // Runs while the scene is still being loaded. The object is marked at once, so its components
  // that have not woken yet are passed over, but it must not be deleted under the hook that is
  // running.
  void on_wake() override { world().destroy(&object()); }
  static void describe(eng::TypeBuilder<SelfDestruct>&) {}
};
ENG_COMPONENT(SelfDestruct);

TEST_F(SceneTest, DestroyingDuringWakeIsSafe) {
  data.write("scenes/A.json", R"({"scene": "A", "objects": [
      {"name": "doomed", "components": {"SelfDestruct": {}, "Probe": {"label": "after"}}},
      {"name": "next", "components": {"Probe": {"label": "next"}}}]})");
  // An object that destroys itself is no data problem: the load still succeeds and goes on to the
  // objects after it.
  ASSERT_TRUE(world.load_scene_now("A"));
  EXPECT_EQ(world.find("doomed"), nullptr);
  EXPECT_NE(world.find("next"), nullptr);
  // Depends on SelfDestruct waking before Probe, the order in which the scene lists them; the
  // other way round, "after.wake" would be logged before the object is destroyed.
  EXPECT_EQ(std::count(events().begin(), events().end(), "after.wake"), 0)
      << "a component of a destroyed object does not wake";
}
}  // namespace
