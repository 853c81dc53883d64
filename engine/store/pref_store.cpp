#include "engine/store/pref_store.h"

#include <SDL.h>
#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/platform/log.h"
#include "engine/store/browser_save.h"

// Durability: WAL journal with synchronous=NORMAL. A commit is then one append to the
// WAL file with no fsync, which survives a killed process (the OS holds the bytes) and
// keeps the end-of-frame commit cheap; only a power cut can lose the last frames.
// commit_durable (pause, quit) switches to synchronous=FULL for its commit and then
// checkpoints, which syncs the WAL and the database file to the device.
// In the browser the file lives in memory and is written out to IndexedDB (browser_save.h):
// there is no shared memory for a WAL, so the store keeps a rollback journal, and every commit
// that wrote something makes a write-out due; a durable commit starts one at once.

namespace eng {
namespace {

constexpr const char* kCreateSql =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)";
constexpr int kRetryAfterFailure = 60;  // frame commits skipped after a failed write (~1 s)

namespace fs = std::filesystem;

// Result codes that mean "this file is not a store", as opposed to "cannot use it now".
bool is_invalid_file(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

std::string local_suffix_stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves path (and its WAL / rollback journal) to a fresh ".corrupt-<stamp>" name; the
// shared-memory index is only a cache and is removed. Returns the new name, or "".
std::string move_aside(const std::string& path) {
  std::string base = path + ".corrupt-" + local_suffix_stamp();
  std::string dest = base;
  std::error_code ec;
  for (int n = 1; fs::exists(dest, ec) && n < 1000; ++n) dest = base + "-" + std::to_string(n);
  fs::rename(path, dest, ec);
  if (ec) return "";
  for (const char* side : {"-wal", "-journal"}) {
    std::error_code e2;
    if (fs::exists(path + side, e2)) fs::rename(path + side, dest + side, e2);
  }
  std::error_code e3;
  fs::remove(path + "-shm", e3);
  return dest;
}

// Runs one statement that returns rows of text; collects the first column.
int query_texts(sqlite3* db, const char* sql, std::vector<std::string>& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

const char* pref_type_name(PrefType t) {
  switch (t) {
    case PrefType::Int:
      return "int";
    case PrefType::Float:
      return "float";
    case PrefType::String:
      return "string";
  }
  return "int";
}

PrefStore::PrefStore() {
  dirty_.reserve(256);
}

PrefStore::~PrefStore() {
  close();
}

void PrefStore::open_memory() {
  close();
}

void PrefStore::close() {
  if (db_) commit_durable();
  forget();
  map_.clear();
  dirty_.clear();
  path_.clear();
  warned_ = false;
  retry_wait_ = 0;
}

void PrefStore::finalize() {
  for (sqlite3_stmt** st : {&st_begin_, &st_commit_, &st_rollback_, &st_upsert_, &st_delete_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
}

void PrefStore::forget() {
  finalize();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool PrefStore::exec(const char* sql) {
  return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void PrefStore::warn_once(std::string_view what) {
  if (warned_) return;
  warned_ = true;
  log_problem(what);
}

bool PrefStore::open(const std::string& path) {
  close();
  path_ = path;
  if (path.empty()) {
    log_problem(
        "Preference store: no folder is known for the store; progress is kept in memory for this "
        "run");
    return false;
  }
  std::string why;
  if (open_file(path, why)) return true;
  if (!why.empty()) {  // the file is not a store: move it aside and start afresh
    map_.clear();
    std::string dest = move_aside(path);
    if (dest.empty()) {
      warn_once("Preference store " + path + " is not a valid store (" + why +
                ") and cannot be moved aside; progress is kept in memory for this run");
      return false;
    }
    std::string again;
    if (open_file(path, again)) {
      warn_once("Preference store " + path + " is not a valid store (" + why +
                "); moved it aside to " + dest + " and started a fresh store");
      return true;
    }
    map_.clear();
    warn_once(
        "Preference store " + path + " is not a valid store (" + why + "), moved it aside to " +
        dest +
        ", but a fresh store cannot be written there; progress is kept in memory for this run");
  }
  return false;
}

// Opens, checks and loads the file. False with why set: the file is not a valid store.
// False with why empty: it cannot be used (already logged); the game goes on in memory
// with whatever could be loaded.
bool PrefStore::open_file(const std::string& path, std::string& why) {
  why.clear();
  auto fail = [&](const std::string& reason) {
    forget();
    warn_once("Preference store " + path + " cannot be written (" + reason +
              "); progress is kept in memory for this run");
    return false;
  };
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return fail("cannot create the folder: " + ec.message());
  }
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));

  std::vector<std::string> rows;
  rc = query_texts(db_, "PRAGMA quick_check", rows);
  if (rc != SQLITE_OK) {
    if (is_invalid_file(rc)) {
      why = sqlite3_errstr(rc);
      forget();
      return false;
    }
    std::string reason = sqlite3_errmsg(db_);
    load_snapshot(path);  // a read-only folder may still let us read the save
    return fail(reason);
  }
  if (rows.empty() || rows.front() != "ok") {
    why = "quick check: " + (rows.empty() ? std::string("no answer") : rows.front());
    forget();
    return false;
  }
  if (!load(why)) {
    if (!why.empty()) {
      forget();
      return false;
    }
    return fail(sqlite3_errmsg(db_));
  }
  if (sqlite3_db_readonly(db_, "main") == 1) return fail("the file is read-only");

    // journal_mode answers with the mode in force; a file system without WAL support keeps
    // the rollback journal, which is just as safe, only slower.
#ifdef __EMSCRIPTEN__
  const char* journal = "PRAGMA journal_mode=DELETE";
#else
  const char* journal = "PRAGMA journal_mode=WAL";
#endif
  if (!exec(journal) || !exec("PRAGMA synchronous=NORMAL")) return fail(sqlite3_errmsg(db_));
  // SQLite's own checkpoint would land in the middle of play (a 15 ms frame every few hundred
  // commits). The game checkpoints behind its loading screens and at pause and quit instead;
  // this bound only keeps a session that never changes scene from growing the log for ever.
  exec("PRAGMA wal_autocheckpoint=20000");
  bool has_table = false;
  {
    std::vector<std::string> names;
    query_texts(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name='prefs'", names);
    has_table = !names.empty();
  }
  if (!has_table && !exec(kCreateSql)) return fail(sqlite3_errmsg(db_));
  // Our writes only ever carry the three type names, and SQLite checks the IN list of the
  // CHECK with two throw-away in-memory tables per upsert (two heap blocks of ~90 KB each,
  // per write); the constraint stays in the file for every other writer.
  if (!exec("PRAGMA ignore_check_constraints=ON")) return fail(sqlite3_errmsg(db_));

  const char* sqls[] = {
      "BEGIN",
      "COMMIT",
      "ROLLBACK",
      ("INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
       "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"),
      "DELETE FROM prefs WHERE key = ?1",
  };
  sqlite3_stmt** sts[] = {&st_begin_, &st_commit_, &st_rollback_, &st_upsert_, &st_delete_};
  for (size_t n = 0; n < 5; ++n) {
    if (sqlite3_prepare_v3(db_, sqls[n], -1, SQLITE_PREPARE_PERSISTENT, sts[n], nullptr) !=
        SQLITE_OK)
      return fail(sqlite3_errmsg(db_));
  }
#ifdef __EMSCRIPTEN__
  browser_save::note_written();  // a fresh store, or a damaged one moved aside
#endif
  return true;
}

// Checks the table's shape and reads every row into memory. An empty database is fine
// (the table is created afterwards); other tables without ours mean a foreign file.
bool PrefStore::load(std::string& why) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    if (is_invalid_file(rc)) why = sqlite3_errstr(rc);
    return false;
  }
  struct Col {
    std::string name, type;
    int notnull, pk;
  };
  std::vector<Col> cols;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [&](int c) {
      const unsigned char* t = sqlite3_column_text(st, c);
      std::string s = t ? reinterpret_cast<const char*>(t) : "";
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    };
    cols.push_back({text(1), text(2), sqlite3_column_int(st, 3), sqlite3_column_int(st, 5)});
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    if (is_invalid_file(rc)) why = sqlite3_errstr(rc);
    return false;
  }
  if (cols.empty()) {
    std::vector<std::string> names;
    rc = query_texts(db_, "SELECT name FROM sqlite_master", names);
    if (rc != SQLITE_OK) {
      if (is_invalid_file(rc)) why = sqlite3_errstr(rc);
      return false;
    }
    if (!names.empty()) {
      why = "it holds other tables and no prefs table";
      return false;
    }
    return true;
  }
  bool shape_ok = cols.size() == 3 && cols[0].name == "key" && cols[0].type == "text" &&
                  cols[0].pk == 1 && cols[0].notnull == 1 && cols[1].name == "type" &&
                  cols[1].type == "text" && cols[1].notnull == 1 && cols[1].pk == 0 &&
                  cols[2].name == "value" && cols[2].notnull == 1 && cols[2].pk == 0;
  if (!shape_ok) {
    why = "the prefs table has another shape";
    return false;
  }

  rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    if (is_invalid_file(rc)) why = sqlite3_errstr(rc);
    return false;
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    int klen = sqlite3_column_bytes(st, 0);
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (!k || !t) continue;
    std::string_view type(t);
    Entry e;
    e.present = true;
    if (type == "int") {
      e.type = PrefType::Int;
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      e.i = static_cast<int32_t>(std::clamp<sqlite3_int64>(v, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
    } else if (type == "float") {
      e.type = PrefType::Float;
      if (sqlite3_column_type(st, 2) ==
          SQLITE_TEXT)  // NaN is kept as text: SQLite turns a NaN REAL into NULL
        e.f = std::strtof(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), nullptr);
      else
        e.f = static_cast<float>(sqlite3_column_double(st, 2));
    } else if (type == "string") {
      e.type = PrefType::String;
      auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      e.s.assign(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    } else {
      continue;  // the table's CHECK keeps other types out
    }
    map_.insert_or_assign(std::string(k, static_cast<size_t>(klen)), std::move(e));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    map_.clear();
    if (is_invalid_file(rc)) why = sqlite3_errstr(rc);
    return false;
  }
  return true;
}

// Reads the file as it stands, without the WAL or any lock (for a location we cannot
// write, where SQLite cannot create its side files).
void PrefStore::load_snapshot(const std::string& path) {
  forget();
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  uri += "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    std::string why;
    load(why);
  }
  forget();
}

const PrefStore::Entry* PrefStore::find(std::string_view key) const {
  auto it = map_.find(key);
  if (it == map_.end() || !it->second.present) return nullptr;
  return &it->second;
}

PrefStore::Entry& PrefStore::touch(std::string_view key) {
  auto it = map_.find(key);
  if (it == map_.end()) it = map_.emplace(std::string(key), Entry{}).first;
  Entry& e = it->second;
  e.present = true;
  if (db_ && !e.dirty) {
    e.dirty = true;
    dirty_.push_back(&*it);
  }
  return e;
}

bool PrefStore::has(std::string_view key) const {
  return find(key) != nullptr;
}

int32_t PrefStore::get_int(std::string_view key) const {
  const Entry* e = find(key);
  return e && e->type == PrefType::Int ? e->i : 0;
}

float PrefStore::get_float(std::string_view key) const {
  const Entry* e = find(key);
  return e && e->type == PrefType::Float ? e->f : 0.0f;
}

std::string PrefStore::get_string(std::string_view key) const {
  const Entry* e = find(key);
  return e && e->type == PrefType::String ? e->s : std::string();
}

std::optional<PrefType> PrefStore::type_of(std::string_view key) const {
  const Entry* e = find(key);
  if (!e) return std::nullopt;
  return e->type;
}

void PrefStore::set_int(std::string_view key, int32_t value) {
  Entry& e = touch(key);
  e.type = PrefType::Int;
  e.i = value;
}

void PrefStore::set_float(std::string_view key, float value) {
  Entry& e = touch(key);
  e.type = PrefType::Float;
  e.f = value;
}

void PrefStore::set_string(std::string_view key, std::string_view value) {
  Entry& e = touch(key);
  e.type = PrefType::String;
  e.s.assign(value.data(), value.size());  // reuses the old capacity
}

void PrefStore::remove(std::string_view key) {
  auto it = map_.find(key);
  if (it == map_.end() || !it->second.present) return;
  if (!db_) {
    map_.erase(it);
    return;
  }
  // Kept as a tombstone until the deletion is committed.
  it->second.present = false;
  if (!it->second.dirty) {
    it->second.dirty = true;
    dirty_.push_back(&*it);
  }
}

std::vector<std::string> PrefStore::keys() const {
  std::vector<std::string> out;
  out.reserve(map_.size());
  for (const auto& [k, e] : map_)
    if (e.present) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

bool PrefStore::commit() {
  if (!db_) return false;
  if (dirty_.empty()) return true;
  if (retry_wait_ > 0) {
    --retry_wait_;
    return false;
  }
  return write_pending();
}

bool PrefStore::checkpoint() {
  if (!db_) return false;
  if (!dirty_.empty() && !write_pending()) return false;
  return exec("PRAGMA wal_checkpoint(PASSIVE)");
}

bool PrefStore::commit_durable() {
  if (!db_) return false;
  retry_wait_ = 0;
  exec("PRAGMA synchronous=FULL");
  bool ok = dirty_.empty() || write_pending();
  // The checkpoint syncs the WAL, copies it into the database file and syncs that too,
  // which also covers the frames committed earlier without a sync.
  if (ok) ok = exec("PRAGMA wal_checkpoint(TRUNCATE)");
  exec("PRAGMA synchronous=NORMAL");
#ifdef __EMSCRIPTEN__
  browser_save::flush_now();
#endif
  return ok;
}

bool PrefStore::write_pending() {
  // One transaction at a time: none is open when a commit starts, and none stays open after.
  assert(sqlite3_get_autocommit(db_) && "a store transaction is already open");
  int rc = sqlite3_step(st_begin_);
  sqlite3_reset(st_begin_);
  bool ok = rc == SQLITE_DONE;
  for (size_t n = 0; ok && n < dirty_.size(); ++n) {
    const std::string& key = dirty_[n]->first;
    const Entry& e = dirty_[n]->second;
    assert(e.dirty && "the dirty list holds only changed entries");
    sqlite3_stmt* st = e.present ? st_upsert_ : st_delete_;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (e.present) {
      sqlite3_bind_text(st, 2, pref_type_name(e.type), -1, SQLITE_STATIC);
      switch (e.type) {
        case PrefType::Int:
          sqlite3_bind_int(st, 3, e.i);
          break;
        case PrefType::Float:
          if (std::isnan(e.f))
            sqlite3_bind_text(st, 3, "NaN", 3, SQLITE_STATIC);
          else
            sqlite3_bind_double(st, 3, static_cast<double>(e.f));
          break;
        case PrefType::String:
          sqlite3_bind_text(st, 3, e.s.data(), static_cast<int>(e.s.size()), SQLITE_STATIC);
          break;
      }
    }
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  if (ok) {
    ok = sqlite3_step(st_commit_) == SQLITE_DONE;
    sqlite3_reset(st_commit_);
  }
  sqlite3_clear_bindings(st_upsert_);
  sqlite3_clear_bindings(st_delete_);
  if (!ok) {
    std::string msg = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_step(st_rollback_);
      sqlite3_reset(st_rollback_);
    }
    assert(sqlite3_get_autocommit(db_) && "a failed commit is rolled back");
    retry_wait_ = kRetryAfterFailure;
    warn_once("Preference store " + path_ + ": saving failed (" + msg +
              "); progress is kept in memory and saving will be retried");
    return false;
  }
  assert(sqlite3_get_autocommit(db_) && "a commit closes its transaction");
#ifdef __EMSCRIPTEN__
  browser_save::note_written();
#endif
  for (auto* node : dirty_) {
    node->second.dirty = false;
    if (!node->second.present) map_.erase(map_.find(node->first));
  }
  dirty_.clear();
  return true;
}

void PrefStore::set_page_limit_for_tests(int pages) {
  if (!db_) return;
  std::string sql = "PRAGMA max_page_count=" + std::to_string(pages > 0 ? pages : 1073741823);
  exec(sql.c_str());
}

PrefStore& prefs() {
  (void)log_lines();  // the log must outlive the store, which may log while closing at exit
  static PrefStore store;
  return store;
}

std::string default_prefs_path(std::optional<std::string> cli) {
  if (cli && !cli->empty()) return *cli;
  if (const char* env = std::getenv("HAULVILLE_PREFS"); env && *env) return env;
#ifdef __EMSCRIPTEN__
  return std::string(browser_save::kFolder) + "/prefs.sqlite3";  // kept in IndexedDB
#endif
  char* dir = SDL_GetPrefPath("Haulville", "Haulville");
  if (!dir) return "";
  std::string out = std::string(dir) + "prefs.sqlite3";
  SDL_free(dir);
  return out;
}

}  // namespace eng
