// The automation driver against a real world, real UI event path and a real store file.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/game_app.h"
#include "engine/scene/json.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "support/engine/temp_data.h"

namespace {

// Writes the store when told: stands in for the game's savers.
class PrefWriter : public eng::Component {
 public:
  // Counts the Write calls made on this instance. Each run() loads the scene anew, so a script
  // that reads 1 here knows its click or touch landed exactly once.
  int writes = 0;
  // One n yields three records of different types, so a test can tell that all of them come from
  // the same write: n = 3 stores count 3, half 1.5 and name "n3".
  void Write(int n) {
    ++writes;
    eng::prefs().set_int("count", n);
    eng::prefs().set_float("half", static_cast<float>(n) / 2);
    eng::prefs().set_string("name", "n" + std::to_string(n));
  }
  void on_frame() override {
    // The increment comes first, so the first ticking frame writes 1 and the Nth writes N. The
    // crash test relies on this to know which frame was the last one stored.
    if (ticking) Write(++frame_no);
  }
  // Off until Tick is called, so in the other tests frames pass without adding to writes.
  bool ticking = false;
  int frame_no = 0;
  void Tick() { ticking = true; }
  // The strings registered here are the names that scripts and the scene's on_click binding use,
  // so renaming one means changing those too.
  static void describe(eng::TypeBuilder<PrefWriter>& t) {
    t.field("writes", &PrefWriter::writes)
        .op("Write", &PrefWriter::Write)
        .op("Tick", &PrefWriter::Tick);
  }
};
ENG_COMPONENT(PrefWriter);

// Leaves when called; on its way out it writes a mark to the store.
class Farewell : public eng::Component {
 public:
  void Leave() { world().destroy(&object()); }
  // This record outlives the object, so a script can still ask for it after the object is gone.
  void on_destroy() override { eng::prefs().set_int("farewell", 1); }
  static void describe(eng::TypeBuilder<Farewell>& t) { t.op("Leave", &Farewell::Leave); }
};
ENG_COMPONENT(Farewell);

// but_save's label is stretched over the whole button, so a click there has to work through a
// child. cover follows but_under at the same position and so lies over it, while both stand 400
// units aside from but_save. Saver sits outside the Canvas, which gives it no rectangle.
const char* kScene = R"({"scene": "Map", "objects": [
  {"name": "Saver", "components": {"PrefWriter": {}}},
  {"name": "UI", "components": {"Canvas": {}}, "children": [
    {"name": "but_save", "components": {
       "RectTransform": {"size": [200, 80]},
       "Image": {"color": "#3366ccff"},
       "Button": {"on_click": [{"target": {"ref": "Saver"}, "component": "PrefWriter", "call": "Write", "args": [5]}]}},
     "children": [{"name": "label", "components": {"RectTransform": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
                                                   "Text": {"text": "Save"}}}]},
    {"name": "but_hidden", "active": false, "components": {"RectTransform": {}, "Image": {}, "Button": {}}},
    {"name": "but_under", "position": [400, 0, 0], "components": {"RectTransform": {}, "Image": {}, "Button": {}}},
    {"name": "cover", "position": [400, 0, 0], "components": {"RectTransform": {"size": [300, 300]}, "Image": {}}}
  ]}]})";

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.write("build.json", R"({"scenes": ["Map"]})");
    data.write("scenes/Map.json", kScene);
    // The process id keeps test processes running side by side off each other's store. The path is
    // built before the crash test forks, so parent and child share one file.
    store = std::filesystem::temp_directory_path() /
            ("hv_driver_" + std::to_string(getpid()) + ".sqlite3");
    std::filesystem::remove(store);
  }
  void TearDown() override {
    eng::prefs().close();
    std::filesystem::remove(store);
    // SQLite's side files in write-ahead mode; removing one that does not exist is no error.
    std::filesystem::remove(store.string() + "-wal");
    std::filesystem::remove(store.string() + "-shm");
  }
  // Runs a script in a fresh app; returns the printed lines and whether every command passed.
  std::vector<nlohmann::json> run(const std::string& script, bool* ok = nullptr) {
    hv::Options o;
    o.headless = true;
    o.prefs = store.string();
    hv::GameApp app(o);
    // EXPECT, since a fatal ASSERT needs a void function and this one returns a value.
    EXPECT_TRUE(app.start());
    std::ostringstream out;
    hv::Driver d(app, out);
    bool good = d.run_script(script);
    app.quit();
    // Closed here so that the next run, or the crash test's parent, opens the file afresh.
    eng::prefs().close();
    if (ok) *ok = good;
    std::vector<nlohmann::json> lines;
    std::istringstream in(out.str());
    // A line that is not JSON throws here and fails the test; no output gives an empty list.
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    return lines;
  }
  test::TempData data;
  std::filesystem::path store;
};

TEST_F(DriverTest, QueriesPrintOneJsonLineAndFailuresAreReported) {
  bool ok = true;
  auto lines = run(R"(# a comment line
scene
pref count
get Saver PrefWriter writes
active UI/but_hidden
text "UI/but_save/label"
call Saver PrefWriter Write 3
pref count
pref half
get Saver PrefWriter nope
click UI/but_nowhere
)",
                   &ok);
  EXPECT_FALSE(ok) << "two commands fail, so the run fails";
  // Ten commands give nine lines, because the passing call prints nothing. The failed get does not
  // stop the script: the click after it still reports its own error.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0]["value"], "Map");
  // A record that was never written is answered with nulls and counts as a pass, not an error.
  EXPECT_EQ(lines[1]["type"], nullptr);
  EXPECT_EQ(lines[1]["value"], nullptr);
  EXPECT_EQ(lines[2]["value"], 0);
  EXPECT_EQ(lines[3]["value"], false);
  EXPECT_EQ(lines[4]["value"], "Save");
  EXPECT_EQ(lines[5]["cmd"], "pref count");
  EXPECT_EQ(lines[5]["type"], "int");
  EXPECT_EQ(lines[5]["value"], 3);
  EXPECT_EQ(lines[6]["type"], "float");
  EXPECT_EQ(lines[6]["value"], 1.5);
  EXPECT_TRUE(lines[7].contains("error"));
  EXPECT_TRUE(lines[8].contains("error"));
}

TEST_F(DriverTest, ClickGoesThroughTheUiAndRefusesHiddenOrCoveredButtons) {
  bool ok = false;
  auto lines = run("click UI/but_save\nget Saver PrefWriter writes\npref count\n", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["value"], 1);
  EXPECT_EQ(lines[1]["value"], 5);
  // One refusal each for an inactive button, a covered one and an object outside the UI, every one
  // in its own run so that ok speaks for that command alone.
  for (const char* cmd : {"click UI/but_hidden", "click UI/but_under", "click Saver"}) {
    auto l = run(cmd, &ok);
    EXPECT_FALSE(ok) << cmd;
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].contains("error")) << cmd;
  }
}

// rect says where a finger lands on an object: raw touches at its centre press the button.
TEST_F(DriverTest, RectGivesTheWindowRectangleThatTouchesReach) {
  bool ok = false;
  auto lines = run("rect UI/but_save\nrect UI/but_hidden\nrect Saver\n", &ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(lines.size(), 3u);
  const auto& r = lines[0]["value"];
  EXPECT_FLOAT_EQ(r["w"].get<float>(), 200.0f) << "the reference size is the default window's";
  EXPECT_FLOAT_EQ(r["h"].get<float>(), 80.0f);
  EXPECT_TRUE(lines[1].contains("error")) << "a hidden object has no rectangle";
  EXPECT_TRUE(lines[2].contains("error")) << "an object off every canvas has none";
  // r refers into lines, so the centre must be computed before lines is assigned again below. With
  // w = 200 and h = 80 it lies 100 and 40 from the rectangle's corner.
  float x = r["x"].get<float>() + r["w"].get<float>() / 2,
        y = r["y"].get<float>() + r["h"].get<float>() / 2;
  lines = run("touch_down 1 " + std::to_string(x) + " " + std::to_string(y) +
                  "\nframes 1\ntouch_up 1\nframes 1\nget Saver PrefWriter writes\n",
              &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["value"], 1);
}

TEST_F(DriverTest, CrashKeepsEverythingWrittenBeforeTheLastCompletedFrame) {
  for (int crash_after : {1, 7, 30}) {
    // Without this, records from the previous round could satisfy the checks.
    std::filesystem::remove(store);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child writes every frame and is killed in the middle of the run.
      run("call Saver PrefWriter Tick\nframes " + std::to_string(crash_after) + "\ncrash\n");
      // If crash ever returned, this would keep the child from running on as a second copy of the
      // tests, and the signal check in the parent would fail.
      _exit(0);  // not reached: crash kills the process
    }
    int status = 0;
    // The child must be dead before the parent opens the store it was writing.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by the crash command";
    ASSERT_TRUE(eng::prefs().open(store.string()));
    // For 7 frames the store must hold 7, 3.5 and "n7": the last completed frame, whole.
    EXPECT_EQ(eng::prefs().get_int("count"), crash_after);
    EXPECT_FLOAT_EQ(eng::prefs().get_float("half"), crash_after / 2.0f);
    EXPECT_EQ(eng::prefs().get_string("name"), "n" + std::to_string(crash_after));
    eng::prefs().close();
  }
}

TEST_F(DriverTest, WhatACallDestroysIsDeletedWhenTheCallIsOver) {
  // Replaces the scene from SetUp; this works because the app starts only inside run().
  data.write(
      "scenes/Map.json",
      R"({"scene": "Map", "objects": [{"name": "Leaver", "components": {"Farewell": {}}}]})");
  bool ok = false;
  // No frames command stands between the call and the queries, so the mark can only come from a
  // deletion made as the call ended.
  auto lines = run("call Leaver Farewell Leave\npref farewell\nactive Leaver\n", &ok);
  EXPECT_FALSE(ok) << "the object is gone, so asking for it fails";
  ASSERT_EQ(lines.size(), 2u) << "a call that passes prints nothing";
  EXPECT_EQ(lines[0]["value"], 1) << "deleted before the next command, not at the next frame";
  EXPECT_TRUE(lines[1].contains("error"));
}

}  // namespace
