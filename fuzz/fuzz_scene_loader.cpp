// Feeds arbitrary bytes to the scene loader as a scene file, with every component type
// of the game registered: it must report problems, never crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

// An input may carry a template of its own after a line "//template": the scene names it
// "Fuzz", so templates are fuzzed too (a list at the top, one that holds itself).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kCut = "\n//template\n";
  const size_t cut = in.find(kCut);
  const std::string_view scene = in.substr(0, cut);
  {
    std::ofstream(setup.dir + "/scenes/Fuzz.json", std::ios::binary)
        .write(scene.data(), static_cast<std::streamsize>(scene.size()));
  }
  const std::string tmpl = setup.dir + "/templates/Fuzz.json";
  if (cut == std::string_view::npos) {
    std::remove(tmpl.c_str());
  } else {
    const std::string_view t = in.substr(cut + kCut.size());
    std::ofstream(tmpl, std::ios::binary).write(t.data(), static_cast<std::streamsize>(t.size()));
  }
  eng::clear_data_cache();
  eng::clear_log_lines();
  eng::World w;
  std::vector<eng::DataProblem> problems;
  w.begin_build();
  eng::build_scene(w, "Fuzz", problems);
  // The template on its own too, as the game places one at run time.
  if (cut != std::string_view::npos) eng::build_template(w, "Fuzz", nullptr, problems);
  w.end_build();
  for (auto& p : problems) (void)p.text();
  return 0;
}
