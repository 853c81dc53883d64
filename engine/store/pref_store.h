#pragma once
// The preference store: text keys mapped to an int32, a float or a string, kept
// in one SQLite file. Reads come from memory; writes are queued and committed
// together at the end of the frame.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The stored type of a key; its text in the file is "int", "float" or "string".
enum class PrefType : uint8_t { Int, Float, String };

// "int", "float" or "string".
const char* pref_type_name(PrefType t);

class PrefStore {
 public:
  PrefStore();   // an empty store in memory
  ~PrefStore();  // commits what is pending (durably) and closes the file
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Closes the current store, then opens (or creates, with its folders) the store at
  // path and loads it. An invalid file is moved aside and a fresh store started. True
  // when writes reach the file; false when the game goes on in memory (logged once).
  bool open(const std::string& path);
  // Closes the current store and starts an empty one that lives in memory only.
  void open_memory();
  // Commits durably and closes the file; the store is then empty and in memory.
  void close();

  bool has(std::string_view key) const;
  // Present with this type: a reader that treats a value of another type as absent asks this.
  bool has(std::string_view key, PrefType type) const {
    auto t = type_of(key);
    return t && *t == type;
  }
  // Absent, or stored with another type: 0, 0.0f, "".
  int32_t get_int(std::string_view key) const;
  float get_float(std::string_view key) const;
  std::string get_string(std::string_view key) const;
  // The key's stored type, or nothing when absent.
  std::optional<PrefType> type_of(std::string_view key) const;

  // Replaces the value (and type) of key, creating it if needed; visible at once.
  void set_int(std::string_view key, int32_t value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);
  // Deletes key; nothing happens when it is absent.
  void remove(std::string_view key);

  // Every present key, sorted.
  std::vector<std::string> keys() const;
  // Keys changed (written or deleted) since the last successful commit.
  size_t pending() const { return dirty_.size(); }

  // Writes the pending changes in one transaction (the frame loop calls this at the end
  // of every frame). True when the file holds every write made so far.
  bool commit();
  // As commit, then syncs the file to the device so it survives a power cut (pause, quit).
  bool commit_durable();
  // Commits, then copies the log into the file: for moments when a hitch is hidden
  // (a scene change behind a loading screen).
  bool checkpoint();

  // True when writes reach a file (false: in memory only).
  bool persistent() const { return db_ != nullptr; }
  // The path given to open, also when it fell back to memory; "" after open_memory.
  const std::string& path() const { return path_; }

  // Test hook: caps the file at this many pages (0 lifts the cap), to provoke a full disk.
  void set_page_limit_for_tests(int pages);

 private:
  struct Entry {
    PrefType type = PrefType::Int;
    bool present = false;  // false: deleted, the deletion not yet committed
    bool dirty = false;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

  const Entry* find(std::string_view key) const;
  Entry& touch(std::string_view key);  // the entry to write, queued as dirty
  bool open_file(const std::string& path, std::string& why);
  bool load(std::string& why);
  void load_snapshot(const std::string& path);
  bool write_pending();
  void finalize();
  void forget();  // drops the connection without committing
  bool exec(const char* sql);
  void warn_once(std::string_view what);

  Map map_;
  std::vector<Map::value_type*> dirty_;  // node pointers stay valid across rehashing
  std::string path_;
  sqlite3* db_ = nullptr;
  bool warned_ = false;  // a failure was already reported for this file
  int retry_wait_ = 0;   // frame commits to skip after a failed write
  sqlite3_stmt* st_begin_ = nullptr;
  sqlite3_stmt* st_commit_ = nullptr;
  sqlite3_stmt* st_rollback_ = nullptr;
  sqlite3_stmt* st_upsert_ = nullptr;
  sqlite3_stmt* st_delete_ = nullptr;
};

// The one store used by the game (in memory until someone opens a file).
PrefStore& prefs();

// The store's file: cli if given, else $HAULVILLE_PREFS, else SDL's per-user
// preference folder + "prefs.sqlite3"; "" when no folder is known.
std::string default_prefs_path(std::optional<std::string> cli);

}  // namespace eng
