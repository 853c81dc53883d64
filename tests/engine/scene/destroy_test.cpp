// Destroying is always deferred: the handle and the name go at once, the object itself at
// the end of the frame or of the step that is running (load, wake, pause, quit, a call).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/time/tween.h"

namespace {

std::vector<std::string>& heard() {
  static std::vector<std::string> l;
  return l;
}

class Noted : public eng::Component {
 public:
  std::string label = "?";
  void on_app_pause(bool paused) override {
    heard().push_back(label + (paused ? ".pause" : ".resume"));
  }
  void on_app_quit() override { heard().push_back(label + ".quit"); }
  void on_disable() override { heard().push_back(label + ".disable"); }
  void on_destroy() override { heard().push_back(label + ".destroy"); }
  static void describe(eng::TypeBuilder<Noted>& t) { t.field("label", &Noted::label); }
};
ENG_COMPONENT(Noted);

// Destroys its victims from its pause or quit step, as a screen that closes itself would.
class Closer : public eng::Component {
 public:
  std::vector<eng::ObjRef> victims;
  bool on_pause = true;
  void on_app_pause(bool paused) override {
    if (paused && on_pause) close();
  }
  void on_app_quit() override {
    if (!on_pause) close();
  }
  void close() {
    for (const eng::ObjRef& v : victims) world().destroy(v.get());
    heard().push_back("closed");
  }
  static void describe(eng::TypeBuilder<Closer>&) {}
};
ENG_COMPONENT(Closer);

class DestroyTest : public ::testing::Test {
 protected:
  void SetUp() override { heard().clear(); }
  // A closer made before its victims: they come after it in the walk of the live list.
  Closer* closer_with_victims(int n) {
    Closer* c = world.create("closer")->add<Closer>();
    for (int i = 0; i < n; ++i) {
      eng::Object* v = world.create("victim_" + std::to_string(i));
      v->add<Noted>()->label = "v" + std::to_string(i);
      v->add<Noted>()->label = "w" + std::to_string(i);
      c->victims.emplace_back(v);
    }
    world.run_frame(1.0f / 60);
    heard().clear();
    return c;
  }
  int count(const std::string& e) const {
    return static_cast<int>(std::count(heard().begin(), heard().end(), e));
  }
  eng::World world;
};

TEST_F(DestroyTest, AComponentThatDestroysOthersFromItsPauseStepIsSafe) {
  // Used to delete the victims in the middle of the walk over the live components: a heap
  // use-after-free under AddressSanitizer.
  Closer* c = closer_with_victims(3);
  world.send_pause(true);
  EXPECT_EQ(heard().front(), "closed") << "the closer comes first";
  for (int i = 0; i < 3; ++i) {
    std::string v = "v" + std::to_string(i), w = "w" + std::to_string(i);
    EXPECT_EQ(count(v + ".pause"), 0) << "a destroyed object hears no pause";
    EXPECT_EQ(count(v + ".destroy"), 1) << "deleted once the pause step is over";
    EXPECT_EQ(count(w + ".destroy"), 1);
    EXPECT_FALSE(c->victims[i]);
    EXPECT_EQ(world.find("victim_" + std::to_string(i)), nullptr);
  }
  world.send_pause(false);
  world.run_frame(1.0f / 60);
  EXPECT_EQ(count("v0.resume"), 0);
}

TEST_F(DestroyTest, AComponentThatDestroysOthersFromItsQuitStepIsSafe) {
  Closer* c = closer_with_victims(2);
  c->on_pause = false;
  world.send_quit();
  EXPECT_EQ(count("v0.quit") + count("v1.quit"), 0);
  EXPECT_EQ(count("v0.destroy") + count("v1.destroy"), 2);
}

TEST_F(DestroyTest, OutsideAFrameTheHandleGoesAtOnceAndTheObjectWithTheNextFrame) {
  eng::Object* o = world.create("o");
  o->add<Noted>()->label = "o";
  world.run_frame(1.0f / 60);
  heard().clear();
  eng::ObjRef ref(o);
  world.destroy(o);
  EXPECT_FALSE(ref);
  EXPECT_EQ(world.find("o"), nullptr);
  EXPECT_TRUE(heard().empty()) << "nothing is deleted outside a frame or a step";
  world.run_frame(1.0f / 60);
  EXPECT_EQ(heard(), (std::vector<std::string>{"o.disable", "o.destroy"}));
}

TEST_F(DestroyTest, AStepScopeDeletesWhenItsOutermostScopeEnds) {
  eng::Object* o = world.create("o");
  o->add<Noted>()->label = "o";
  {
    eng::World::DestroyScope outer(world);
    {
      eng::World::DestroyScope inner(world);
      world.destroy(o);
    }
    EXPECT_TRUE(heard().empty()) << "an inner scope leaves the deletion to the outer one";
  }
  EXPECT_EQ(count("o.destroy"), 1);
}

// Top objects, names, tags, children and tweens stay true however many objects go and in
// whichever order: what is left is found, what went never is, not even once its slot is
// used again.
TEST(DestroyMany, InAnyOrderTheWorldsListsHoldExactlyWhatIsLeft) {
  constexpr int kN = 600;
  const std::vector<std::pair<const char*, std::function<bool(int)>>> orders{
      {"oldest first", [](int) { return true; }},
      {"newest first", [](int) { return true; }},
      {"every other", [](int i) { return i % 2 == 0; }},
      {"all but the last third", [](int i) { return i < 2 * kN / 3; }},
  };
  for (size_t k = 0; k < orders.size(); ++k) {
    SCOPED_TRACE(orders[k].first);
    eng::World w;
    std::vector<eng::Object*> tops, kids;
    eng::Object* holder = w.create("holder");
    for (int i = 0; i < kN; ++i) {
      eng::Object* o = w.create("n" + std::to_string(i % 3));
      o->set_tag("t" + std::to_string(i % 2));
      w.create("c", o);
      tops.push_back(o);
      kids.push_back(w.create("k" + std::to_string(i % 3), holder));
      if (i % 10 == 0) eng::tween_local_x(*o, 5.0f, 10.0f);
    }
    std::vector<int> gone;
    for (int i = 0; i < kN; ++i)
      if (orders[k].second(i)) gone.push_back(i);
    if (k == 1) std::reverse(gone.begin(), gone.end());
    std::vector<bool> left(kN, true);
    for (int i : gone) {
      w.destroy(tops[i]);
      w.destroy(kids[i]);
      left[i] = false;
    }
    std::vector<eng::ObjectId> top_ids{holder->id()}, kid_ids;
    std::vector<eng::Object*> tagged;
    int first_n1 = -1;
    size_t tweens = 0;
    for (int i = 0; i < kN; ++i) {
      if (!left[i]) continue;
      top_ids.push_back(tops[i]->id());
      kid_ids.push_back(kids[i]->id());
      if (i % 2 == 1) tagged.push_back(tops[i]);
      if (i % 3 == 1 && first_n1 < 0) first_n1 = i;
      if (i % 10 == 0) ++tweens;
    }
    auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      std::vector<eng::ObjectId> now;
      for (eng::Object* o : w.roots())
        if (o->name() != "new") now.push_back(o->id());
      EXPECT_EQ(now, top_ids) << "top objects in the order they were made";
      EXPECT_EQ(holder->children(), kid_ids);
      EXPECT_EQ(w.find("n1"), first_n1 < 0 ? nullptr : tops[first_n1]);
      std::vector<eng::Object*> t1;
      for (eng::Object* o : w.find_all_with_tag("t1"))
        if (o->name() != "new") t1.push_back(o);
      EXPECT_EQ(t1, tagged);
    };
    check("at once");
    w.run_frame(1.0f / 60);
    check("after the frame");
    EXPECT_EQ(w.tweens().count(), tweens) << "the tweens of what went end with it";
    // New objects take the freed slots; the old names and tags must not find them first.
    for (int i = 0; i < kN; ++i) w.create("new")->set_tag("t1");
    check("with the slots used again");
    EXPECT_EQ(w.find_all_with_tag("t1").size(), tagged.size() + kN);
  }
}

}  // namespace
