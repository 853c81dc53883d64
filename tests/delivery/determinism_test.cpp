// A reckless drive is the same drive every time: the truck's and the crates' poses after
// a scripted run on a road, with the same seed, hash alike in two separate processes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/random.h"
#include "support/game_harness.h"

extern char** environ;

namespace {

using RecklessDrive = test::GameHarness;

constexpr const char* kChild = "HV_RECKLESS_POSES";  // set: this process is one of the runs
constexpr int kCrates = 40;
constexpr int kFrames = 900;  // 15 s of game time: the truck is well under way, crates fly
constexpr uint32_t kSeed = 2024;

uint64_t fnv1a(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The world poses of the truck and of every crate, to the bit.
uint64_t hash_poses(eng::World& w, const std::vector<std::string>& names) {
  uint64_t h = 14695981039346656037ull;
  for (const std::string& n : names) {
    h = fnv1a(h, n.data(), n.size());
    eng::Object* o = w.find_any(n);
    if (!o) continue;
    const glm::vec3 p = o->world_position();
    const glm::quat q = o->world_rotation();
    h = fnv1a(h, &p, sizeof p);
    h = fnv1a(h, &q, sizeof q);
  }
  return h;
}

// Runs this test's binary again, as a run of its own: its report, or empty on failure.
std::string run_in_another_process(const std::string& report) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + me->test_suite_name() + "." + me->name();
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string(kChild) + "=" + report);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                             nullptr};
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream in(report);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(RecklessDrive, TheSamePosesInTwoSeparateProcesses) {
  if (const char* report = std::getenv(kChild)) {
    // One run: a full load of bricks on the first road, full gas for a fixed time.
    eng::random_seed(kSeed);
    start_road("Road_1", "brick", kCrates);
    eng::random_seed(kSeed);
    const glm::vec3 from = must_find("Player").world_position();
    run("autodrive reckless");
    frames(kFrames);
    std::vector<std::string> names = {"breed(Clone)", "Player"};
    for (int i = 1; i <= kCrates; ++i) names.push_back("brick_" + std::to_string(i));
    std::ofstream out(report);
    out << std::hex << hash_poses(world(), names) << std::dec << " "
        << glm::distance(from, must_find("Player").world_position()) << " "
        << hv::CargoController::curr_res_count << "\n";
    return;
  }
  const std::string dir = store_path().substr(0, store_path().rfind('/'));
  const std::string first = run_in_another_process(dir + "/first.txt");
  const std::string second = run_in_another_process(dir + "/second.txt");
  ASSERT_FALSE(first.empty()) << "the first run ended badly";
  ASSERT_FALSE(second.empty()) << "the second run ended badly";
  std::istringstream a(first), b(second);
  std::string hash_a, hash_b;
  float moved = 0, moved_b = 0;
  int crates = 0, crates_b = 0;
  a >> hash_a >> moved >> crates;
  b >> hash_b >> moved_b >> crates_b;
  std::printf("[figures] reckless drive, twice: %s", first.c_str());
  EXPECT_GT(moved, 50.0f) << "the truck drove off";
  EXPECT_EQ(hash_a, hash_b) << "first run: " << first << "second run: " << second;
  EXPECT_EQ(moved, moved_b);
  EXPECT_EQ(crates, crates_b);
}

}  // namespace
