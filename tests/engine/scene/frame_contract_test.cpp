// The frame loop's promises that the game leans on: the cap on fixed steps, no steps for
// hidden objects, the order of the phases, and no fixed or frame step before a start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace {

std::vector<std::string>& steps() {
  static std::vector<std::string> s;
  return s;
}
int count(const std::string& e) {
  return static_cast<int>(std::count(steps().begin(), steps().end(), e));
}

class Stepper : public eng::Component {
 public:
  Stepper() = default;
  explicit Stepper(std::string l) : label(std::move(l)) {}
  std::string label = "s";
  void on_wake() override { steps().push_back(label + ".wake"); }
  void on_start() override { steps().push_back(label + ".start"); }
  void on_fixed_step() override { steps().push_back(label + ".fixed"); }
  void on_frame() override { steps().push_back(label + ".frame"); }
  void on_late_step() override { steps().push_back(label + ".late"); }
  static void describe(eng::TypeBuilder<Stepper>& t) { t.field("label", &Stepper::label); }
};
ENG_COMPONENT(Stepper);

// Counts the physics steps the loop hands to services.
class PhysicsCounter : public eng::Service {
 public:
  int steps = 0;
  void physics_phase(eng::World&, float) override { ++steps; }
};

// Makes a new object with a Stepper in its first fixed step.
class Spawner : public eng::Component {
 public:
  bool done = false;
  void on_fixed_step() override {
    if (done) return;
    done = true;
    world().create("newcomer")->add<Stepper>("new");
  }
  static void describe(eng::TypeBuilder<Spawner>&) {}
};
ENG_COMPONENT(Spawner);

// Steps only in frames; its start is still owed before the first of them.
class FrameOnly : public eng::Component {
 public:
  bool started = false;
  void on_start() override { started = true; }
  void on_frame() override { steps().push_back(started ? "f.frame" : "f.frame-unstarted"); }
  static void describe(eng::TypeBuilder<FrameOnly>&) {}
};
ENG_COMPONENT(FrameOnly);

// Overrides nothing itself: every step it takes comes from the class between.
class QuietStepper : public Stepper {
 public:
  QuietStepper() : Stepper("q") {}
  static void describe(eng::TypeBuilder<QuietStepper>&) {}
};
ENG_COMPONENT(QuietStepper);

class FrameContract : public ::testing::Test {
 protected:
  void SetUp() override { steps().clear(); }
  eng::Object* stepper(const std::string& name, eng::Object* parent = nullptr) {
    eng::Object* o = world.create(name, parent);
    o->add<Stepper>(name);
    return o;
  }
  eng::World world;
};

TEST_F(FrameContract, ASecondOfLagGivesFiveFixedStepsAndTheRestIsDropped) {
  PhysicsCounter physics;
  world.add_service(&physics);
  stepper("s");
  world.run_frame(0.0f);  // starts
  steps().clear();
  world.run_frame(1.0f);  // fifty steps due
  EXPECT_EQ(count("s.fixed"), 5);
  EXPECT_EQ(physics.steps, 5);
  EXPECT_EQ(count("s.frame"), 1);
  world.run_frame(0.0f);
  EXPECT_EQ(count("s.fixed"), 5) << "the dropped lag does not come back in later frames";
  world.run_frame(0.02f);
  EXPECT_EQ(count("s.fixed"), 6) << "the next step is due after one more step of time";
  world.remove_service(&physics);
}

TEST_F(FrameContract, ComponentsOfHiddenObjectsGetNoSteps) {
  eng::Object* parent = stepper("parent");
  eng::Object* child = stepper("child", parent);
  eng::Object* own = stepper("own");
  world.run_frame(0.02f);
  EXPECT_EQ(count("child.frame"), 1);
  steps().clear();
  parent->set_active(false);  // hides the child with it
  own->set_active(false);
  for (int i = 0; i < 3; ++i) world.run_frame(0.02f);
  for (const char* who : {"parent", "child", "own"})
    for (const char* step : {".fixed", ".frame", ".late"})
      EXPECT_EQ(count(std::string(who) + step), 0) << who << step;
  child->set_active(true);  // still hidden by its parent
  world.run_frame(0.02f);
  EXPECT_EQ(count("child.frame"), 0);
  parent->set_active(true);
  world.run_frame(0.02f);
  EXPECT_EQ(count("child.frame"), 1);
  EXPECT_EQ(count("parent.frame"), 1);
}

TEST_F(FrameContract, AFrameRunsFixedStepsThenFrameStepsThenSequencesThenTweensThenLateSteps) {
  eng::Object* o = stepper("s");
  world.run_frame(1.0f / 60);  // starts; no fixed step is due yet
  steps().clear();
  Stepper* s = o->get<Stepper>();
  s->start_sequence([]() -> eng::Sequence {
    co_await eng::wait_seconds(0.01f);
    steps().push_back("sequence");
  }());
  eng::tween_local_x(*o, 1.0f, 0.01f).on_complete([] { steps().push_back("tween"); });
  world.run_frame(0.02f);  // one fixed step; the wait and the tween both end in this frame
  EXPECT_EQ(steps(),
            (std::vector<std::string>{"s.fixed", "s.frame", "sequence", "tween", "s.late"}));
}

TEST_F(FrameContract, NoFixedOrFrameStepBeforeAComponentHasStarted) {
  world.create("spawner")->add<Spawner>();
  world.run_frame(0.0f);  // the spawner starts
  steps().clear();
  world.run_frame(0.06f);  // three fixed steps: the newcomer is made in the first
  EXPECT_EQ(steps(), (std::vector<std::string>{"new.wake"}))
      << "made mid-frame, it waits for its start at the next frame";
  steps().clear();
  world.run_frame(0.02f);
  EXPECT_EQ(steps(), (std::vector<std::string>{"new.start", "new.fixed", "new.frame", "new.late"}));
}

// A component is visited only in the passes its class overrides, but never misses one it
// does: a hook inherited from a class of the game counts, and an object shown or a component
// switched on after many idle frames still starts and steps.
TEST_F(FrameContract, EachClassGetsExactlyTheStepsItOverridesHoweverLateItComesAlive) {
  world.create("quiet")->add<QuietStepper>();
  world.create("frame_only")->add<FrameOnly>();
  eng::Object* later = stepper("later");
  later->set_active(false);
  eng::Object* off = world.create("off");
  off->add<Stepper>("off")->set_enabled(false);
  world.run_frame(0.0f);
  EXPECT_EQ(count("q.start"), 1);
  steps().clear();
  world.run_frame(0.02f);
  EXPECT_EQ(steps(), (std::vector<std::string>{"q.fixed", "q.frame", "f.frame", "q.late"}));
  for (int i = 0; i < 30; ++i) world.run_frame(0.0f);  // nothing changes
  steps().clear();
  later->set_active(true);
  off->get<Stepper>()->set_enabled(true);
  world.run_frame(0.02f);
  for (const char* who : {"later", "off"})
    for (const char* step : {".start", ".fixed", ".frame", ".late"})
      EXPECT_EQ(count(std::string(who) + step), 1) << who << step;
  EXPECT_EQ(count("f.frame-unstarted"), 0);
}

}  // namespace
