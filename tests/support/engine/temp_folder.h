#pragma once
// A fresh folder under the system's temporary folder for a test's files (a store, its
// journals, what was moved aside), removed with all it holds when the value goes, parts
// made read-only by the test included.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace test {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "hv_store") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(path_, ec))
      if (e.is_directory(ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name = "prefs.sqlite3") const {
    return (path_ / name).string();
  }
  // The paths of the files whose names hold `part`.
  std::vector<std::string> names_with(const std::string& part) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(path_, ec))
      if (e.path().filename().string().find(part) != std::string::npos)
        out.push_back(e.path().string());
    return out;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test
