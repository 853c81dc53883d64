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
  // path and loads it. A file that is not a store of ours (not SQLite, damaged, or a prefs
  // table of another definition) is moved aside and a fresh store started, with one line.
  // True when writes reach the file. False otherwise, with one line saying why:
  //  - the file cannot be opened or written now (a full disk, a lock, an I/O error): the
  //    game goes on with what could be read, the open is tried again with a growing pause
  //    (commit() does it), and the session's writes reach the file once it can;
  //  - another game holds the store: this one runs read-only on what it could read and
  //    never writes.
  bool open(const std::string& path);
  // Closes the current store and starts an empty one that lives in memory only.
  void open_memory();
  // Commits durably and closes the file; the store is then empty and in memory. False
  // when writes made since the open could not reach the file (said on one line).
  bool close();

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
  // Keys changed (written or deleted) and not yet in the file.
  size_t pending() const { return dirty_.size(); }

  // Writes the pending changes in one transaction (the frame loop calls this at the end
  // of every frame); never waits for a lock. True when the file holds every write made so
  // far. A store waiting for its file tries it here, now and then.
  bool commit();
  // As commit, then syncs the file to the device so it survives a power cut (pause, quit);
  // a lock held by another program is waited for, a few seconds at most.
  bool commit_durable();
  // Commits, then copies the log into the file: for moments when a hitch is hidden
  // (a scene change behind a loading screen).
  bool checkpoint();

  // True when writes reach a file (false: in memory only, for now or for good).
  bool persistent() const { return mode_ == Mode::Open; }
  // True when another game holds the store: this one never writes it.
  bool read_only() const { return mode_ == Mode::ReadOnly; }
  // The path given to open, also when it fell back to memory; "" after open_memory.
  const std::string& path() const { return path_; }

  // Test hooks: caps the file at this many pages (0 lifts the cap), to provoke a full
  // disk; how long a durable commit waits for another program's lock.
  void set_page_limit_for_tests(int pages);
  void set_lock_wait_for_tests(int milliseconds) { lock_wait_ms_ = milliseconds; }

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
  enum class Mode : uint8_t {
    Memory,    // no file
    Open,      // writes reach the file
    Waiting,   // the file cannot be used now: tried again later
    ReadOnly,  // another game holds the file, or it cannot be used at all: never written
  };
  enum class Opened : uint8_t { Ok, Invalid, Unusable };

  const Entry* find(std::string_view key) const;
  Entry& touch(std::string_view key);  // the entry to write, queued as dirty
  void mark_dirty(Map::value_type& node);
  bool attempt(bool first);
  Opened open_file(Map& rows, uint64_t& print, std::string& why);
  int load(Map& rows, uint64_t& print, std::string& why);
  bool load_snapshot(Map& rows, uint64_t& print);
  void become_read_only(const std::string& line, bool load_copy);
  bool wait_for_file(const std::string& why);
  int take_lock(std::string& why);
  void release_lock();
  bool write_pending();
  bool write_all();
  bool saving_failed(int rc);
  void saving_works();
  void finalize();
  void forget();  // drops the connection without committing
  bool exec(const char* sql);
  void warn_once(std::string_view what);

  Map map_;
  std::vector<Map::value_type*> dirty_;  // node pointers stay valid across rehashing
  std::string path_;
  std::string last_why_;  // why the file cannot be written, while it cannot
  sqlite3* db_ = nullptr;
  Mode mode_ = Mode::Memory;
  int lock_fd_ = -1;             // the file held against other games
  bool warned_ = false;          // the current trouble was already reported
  bool had_file_ = false;        // the file was open once this session (and is still ours)
  bool last_io_error_ = false;   // the last failed write met an I/O error
  bool durable_failed_ = false;  // the last durable commit failed; no frame or write since
  bool start_known_ = false;     // what the file held at the open is known (start_print_)
  uint64_t start_print_ = 0;     // a fingerprint of the rows read at the open
  int retry_wait_ = 0;           // frame commits to skip before the next try
  int backoff_ = 0;              // the pause after the next failure, in frame commits
  int failures_ = 0;             // writes failed in a row on this connection
  int busy_ms_ = 0;              // how long SQLite waits for a lock now
  int lock_wait_ms_ = 3000;      // ... in a durable commit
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
