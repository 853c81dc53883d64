// Feeds arbitrary bytes to the scene loader as a scene file, with every component type
// of the game registered: it must report problems, never crash.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/log.h"
#include "engine/platform/source_tree.h"
#include "engine/scene/loader.h"
#include "engine/scene/world.h"

namespace {
struct Setup {
  std::string dir;
  Setup() {
    dir = std::filesystem::temp_directory_path() / ("hv_fuzz_scene_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/templates");
    // The real templates, so that instances and template fields resolve.
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(eng::source_tree() + "/data/templates", ec))
      std::filesystem::copy_file(e.path(), dir + "/templates/" + e.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    eng::set_data_dir(dir);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  {
    std::ofstream(setup.dir + "/scenes/Fuzz.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  eng::clear_data_cache();
  eng::clear_log_lines();
  eng::World w;
  std::vector<eng::DataProblem> problems;
  w.begin_build();
  eng::build_scene(w, "Fuzz", problems);
  w.end_build();
  for (auto& p : problems) (void)p.text();
  return 0;
}
