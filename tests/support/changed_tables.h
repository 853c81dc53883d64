#pragma once
// A data folder with the game's own content tables and persistent object, changed by a
// test: the content tables are read from it from apply() to the end of the test.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "core/content.h"
#include "engine/platform/source_tree.h"
#include "engine/scene/json.h"
#include "support/engine/temp_data.h"

namespace test {

inline eng::Json read_json(const std::string& path) {
  std::ifstream f(path);
  return eng::Json::parse(f);
}

class ChangedTables {
 public:
  ChangedTables() {
    for (const char* f : {"materials.json", "trucks.json", "house_kinds.json", "roads.json",
                          "town_plots.json", "sounds.json"})
      tables[f] = read_json(eng::source_tree() + "/data/" + f);
    game_object = read_json(eng::source_tree() + "/data/templates/GameController.json");
  }
  void apply() {
    for (auto& [name, j] : tables) data->write(name, j.dump());
    data->write("templates/GameController.json", game_object.dump());
    // The model files the rows draw their houses' pictures from.
    for (const auto& e : std::filesystem::directory_iterator(eng::source_tree() + "/data/models"))
      data->write("models/" + e.path().filename().string(), read_json(e.path().string()).dump());
    for (auto& [rel, j] : files) data->write(rel, j.dump());
    hv::reload_content();
  }
  ~ChangedTables() {
    data.reset();
    hv::reload_content();  // the game's own again
    hv::register_game_content();
  }
  std::map<std::string, eng::Json> tables;
  eng::Json game_object;
  std::map<std::string, eng::Json> files;  // more files, by their path in the data folder
  eng::Json& component(const char* type) { return game_object["components"][type]; }

 private:
  std::optional<test::TempData> data{std::in_place};
};

}  // namespace test
