// Opens arbitrary bytes as the save file: the store must move a bad file aside or read
// it, and never crash on it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "engine/store/pref_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir =
      std::filesystem::temp_directory_path() / ("hv_fuzz_store_" + std::to_string(getpid()));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/prefs.sqlite3";
  {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  eng::clear_log_lines();
  eng::PrefStore store;
  store.open(path);
  const std::vector<std::string> keys = store.keys();
  for (const std::string& k : keys) {
    (void)store.type_of(k);
    (void)store.get_int(k);
    (void)store.get_float(k);
    (void)store.get_string(k);
  }
  // A frame's writes of every type over what the file held, then a pause and a quit.
  store.set_int("fuzz", 1);
  store.set_float("money", 1.5f);
  store.set_string("active_car_name", "Kamaz");
  if (!keys.empty()) store.remove(keys.front());
  store.commit();
  store.set_int("fuzz", 2);
  store.commit_durable();
  store.close();
  return 0;
}
