// The driver refuses nonsense with an error line and goes on: text that is not UTF-8 (in
// the script or in a stored string), numbers that are NaN, infinite, negative where they
// may not be, or absurd, and indexes that are no list entry. Before, some aborted the
// driver and the rest were taken silently.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/driver.h"
#include "app/game_app.h"
#include "engine/scene/json.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "engine/ui/widgets.h"
#include "support/engine/temp_data.h"
#include "support/game_process.h"

namespace {

// Takes numbers and texts from the driver, as a button binding would.
class Dial : public eng::Component {
 public:
  float level = 0;
  int count = 0;
  std::string name;
  std::vector<int> list{10, 20, 30};
  eng::Ref<eng::Text> label;
  void Set(float v) { level = v; }
  void Count(int n) { count = n; }
  void Name(std::string s) { name = std::move(s); }
  // Shows the stored "name" string on the label.
  void Show() {
    if (eng::Text* t = label.get()) t->set(eng::prefs().get_string("name"));
  }
  static void describe(eng::TypeBuilder<Dial>& t) {
    t.field("level", &Dial::level)
        .field("count", &Dial::count)
        .field("name", &Dial::name)
        .field("list", &Dial::list)
        .field("label", &Dial::label)
        .op("Set", &Dial::Set)
        .op("Count", &Dial::Count)
        .op("Name", &Dial::Name)
        .op("Show", &Dial::Show);
  }
};
ENG_COMPONENT(Dial);

const char* kScene = R"({"scene": "Map", "objects": [
  {"name": "Holder", "components": {"Dial": {"label": {"ref": "UI/label"}}}},
  {"name": "UI", "components": {"Canvas": {}}, "children": [
    {"name": "label", "components": {"RectTransform": {}, "Text": {"text": "-"}}}]}]})";

// What the component held at the end of a run.
struct Seen {
  float level = 0;
  int count = 0;
  std::string name;
};

class DriverRefusals : public ::testing::Test {
 protected:
  void SetUp() override {
    data.write("build.json", R"({"scenes": ["Map"]})");
    data.write("scenes/Map.json", kScene);
    store = data.path() + "/prefs.sqlite3";
  }
  // Runs a script; the printed lines, parsed, and whether every command passed.
  std::vector<nlohmann::json> run(const std::string& script, bool* ok = nullptr,
                                  Seen* seen = nullptr) {
    hv::Options o;
    o.headless = true;
    o.prefs = store;
    hv::GameApp app(o);
    EXPECT_TRUE(app.start());
    std::ostringstream out;
    hv::Driver d(app, out);
    bool good = d.run_script(script);
    if (seen)
      if (eng::Object* h = app.world().find("Holder")) {
        const Dial* dial = h->get<Dial>();
        *seen = {dial->level, dial->count, dial->name};
      }
    app.quit();
    eng::prefs().close();
    if (ok) *ok = good;
    std::vector<nlohmann::json> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) {
      auto j = nlohmann::json::parse(l, nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << "every line is JSON: " << l;
      lines.push_back(j);
    }
    return lines;
  }
  test::TempData data;
  std::string store;
};

TEST_F(DriverRefusals, EachNonsenseLineIsAnErrorAndTheRunGoesOn) {
  const char* lines[] = {
      // numbers of frames and seconds
      "wait nan", "wait inf", "wait -1", "wait 1e10", "wait 1e400", "wait 0x10", "frames 1.5",
      "frames -3", "frames 1e10", "frames nan",
      // list entries
      "get Holder Dial list[-1]", "get Holder Dial list[1e100]", "get Holder Dial list[3]",
      "active Holder.list[-1]", "text Holder.list[1e100]",
      // operation arguments
      "call Holder Dial Set nan", "call Holder Dial Set inf", "call Holder Dial Set -infinity",
      "call Holder Dial Set 1e100", "call Holder Dial Count 99999999999999999999",
      "call Holder Dial Count 1e30", "call Holder Dial Count 3000000000",
      // touches and the clock
      "touch_down 1 nan 5", "touch_down 1e100 1 1", "touch_down 1 1e9 1", "touch_move -1 1 1",
      "touch_up -1", "touch_up 1.5", "clock_advance nan", "clock_advance 1e300",
      // lines that are not UTF-8: a stray byte, a broken pair, a surrogate, an overlong form
      "scene \xff", "text \xc3\x28", "pref \xed\xa0\x80", "active \xc0\xaf"};
  std::string script;
  for (const char* l : lines) script += std::string(l) + "\nscene\n";
  bool ok = true;
  Seen seen;
  auto out = run(script, &ok, &seen);
  EXPECT_FALSE(ok);
  ASSERT_EQ(out.size(), 2 * std::size(lines));
  for (size_t i = 0; i < std::size(lines); ++i) {
    EXPECT_TRUE(out[2 * i].contains("error")) << lines[i] << " -> " << out[2 * i].dump();
    EXPECT_EQ(out[2 * i + 1]["value"], "Map") << "the run goes on after " << lines[i];
  }
  EXPECT_EQ(seen.level, 0.0f) << "no refused value reached the component";
  EXPECT_EQ(seen.count, 0);
}

TEST_F(DriverRefusals, SensibleNumbersAndQuotedWordsStillPass) {
  bool ok = false;
  Seen seen;
  auto out =
      run("wait 0.5\nframes 3\ncall Holder Dial Set 2.5\ncall Holder Dial Count -7\n"
          "call Holder Dial Name \"nan\"\nget Holder Dial list[2]\nclock_advance -3600\n"
          "touch_down 1 10 20\ntouch_up 1\n",
          &ok, &seen);
  EXPECT_TRUE(ok);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["value"], 30);
  EXPECT_EQ(seen.level, 2.5f);
  EXPECT_EQ(seen.count, -7);
  EXPECT_EQ(seen.name, "nan") << "a quoted word is a text";
}

// A stored string that is not UTF-8 (another program wrote it) is an error line where it
// is shown, not an abort.
TEST_F(DriverRefusals, AStoredStringThatIsNotUtf8IsAnErrorLine) {
  {
    eng::PrefStore s;
    ASSERT_TRUE(s.open(store));
    s.set_string("name", "caf\xe9");  // Latin-1
  }
  bool ok = true;
  auto out =
      run("pref name\ncall Holder Dial Show\ntext UI/label\nget Holder Dial name\nscene\n", &ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(out[0].contains("error")) << out[0].dump();
  EXPECT_TRUE(out[1].contains("error")) << out[1].dump();
  EXPECT_EQ(out[2]["value"], "") << "a field of valid text prints";
  EXPECT_EQ(out[3]["value"], "Map");
}

// The game's binary: a folder or a missing file as the script fails with a message;
// SIGTERM and SIGINT end a scripted run promptly, as a quit, with the store durable.
TEST(DriverRuns, AScriptThatIsAFolderOrMissingFailsWithAMessage) {
  test::TempData data;
  for (const std::string& script : {data.path(), data.path() + "/none.txt"}) {
    auto end =
        test::run_game({"--headless", "--prefs", data.path() + "/p.sqlite3", "--script", script});
    EXPECT_EQ(end.code, 2) << script;
    EXPECT_NE(end.err.find("cannot read script " + script + ": "), std::string::npos) << end.err;
  }
}

TEST(DriverRuns, AScriptLineThatIsNotUtf8IsAnErrorLineNotAnAbort) {
  test::TempData data;
  const std::string script = data.path() + "/s.txt";
  std::ofstream(script, std::ios::binary) << "scene\ntext \xff\xfe\nscene\nquit\n";
  auto end =
      test::run_game({"--headless", "--prefs", data.path() + "/p.sqlite3", "--script", script});
  EXPECT_EQ(end.signal, 0) << end.err;
  EXPECT_EQ(end.code, 1);
  EXPECT_NE(end.out.find(R"("error":"the line is not valid UTF-8")"), std::string::npos) << end.out;
  EXPECT_EQ(std::count(end.out.begin(), end.out.end(), '\n'), 3);
}

class Termination : public ::testing::TestWithParam<int> {};

TEST_P(Termination, EndsAScriptedRunPromptlyWithADurableStore) {
  test::TempData data;
  const std::string store = data.path() + "/p.sqlite3", script = data.path() + "/s.txt";
  std::ofstream(script) << "scene\nwait 3600\nscene\n";
  test::GameProcess game({"--headless", "--prefs", store, "--script", script});
  ASSERT_TRUE(game.wait_for_out(R"("value":"Map")", 120)) << game.err_so_far();
  game.send(GetParam());
  auto end = game.wait(120);
  EXPECT_FALSE(end.hung);
  EXPECT_EQ(end.signal, 0) << "ended by its own quit, not by the signal";
  EXPECT_EQ(end.code, 128 + GetParam());
  EXPECT_EQ(std::count(end.out.begin(), end.out.end(), '\n'), 1) << "the script stopped there";
  // Durable: the log was copied into the file and emptied at the quit.
  std::error_code ec;
  auto wal = std::filesystem::file_size(store + "-wal", ec);
  EXPECT_TRUE(ec || wal == 0) << wal << " bytes left in the log";
  eng::PrefStore s;
  ASSERT_TRUE(s.open(store));
  EXPECT_TRUE(s.has("LastSession")) << "the quit's stamp";
}
INSTANTIATE_TEST_SUITE_P(Signals, Termination, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "term" : "int"; });

}  // namespace
