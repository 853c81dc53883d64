#pragma once
// Scenes for the shell's windows: a top bar and the windows a test names, beside the real
// persistent object and window templates copied into the test's own data folder.
#include <string>
#include <vector>

#include "support/game_harness.h"

namespace shell_test {

// A top bar that returns to `back`, with a loading screen.
inline std::string top_bar(const std::string& back = "Map") {
  return R"({"name": "UI_end_to_end", "components": {"Canvas": {},
     "EndToEnd": {"pop_up_loading": {"ref": "UI_end_to_end/loading"}, "scene_back_name": ")" +
         back + R"("}},
     "children": [{"name": "loading", "active": false}]})";
}

// The real templates the windows are made of, and a build list of the town and the garage.
inline void use_shell_data(test::GameHarness& t) {
  for (const char* f : {"templates/GameController.json", "settings.json", "templates/intro.json",
                        "templates/shop_popup.json", "templates/settings_popup.json",
                        "templates/offline_gross.json"})
    t.copy_real(f);
  t.data().write("build.json", R"({"scenes": ["Map", "Garage"]})");
}

// Writes a scene of the top bar and the given objects (JSON texts).
inline void write_scene(test::GameHarness& t, const std::string& name,
                        const std::vector<std::string>& objects, const std::string& back = "Map") {
  std::string s = R"({"scene": ")" + name + R"(", "objects": [)" + top_bar(back);
  for (const auto& o : objects) s += ", " + o;
  t.data().write("scenes/" + name + ".json", s + "]}");
}

}  // namespace shell_test
