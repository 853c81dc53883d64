#pragma once
// A throw-away data folder for tests: write scene and template files, point the
// loader at it, and put the old folder back afterwards.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/scene/loader.h"

namespace test {

class TempData {
 public:
  TempData() {
    dir_ = std::filesystem::temp_directory_path() /
           ("hv_data_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_ / "scenes");
    std::filesystem::create_directories(dir_ / "templates");
    old_ = eng::data_dir();
    eng::set_data_dir(dir_.string());
  }
  ~TempData() {
    eng::set_data_dir(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel) << text;
    eng::clear_data_cache();
  }
  std::string path() const { return dir_.string(); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
  std::string old_;
};

}  // namespace test
