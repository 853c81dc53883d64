#include "engine/store/pref_store.h"

#include <SDL.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
//
// One game at a time: the store holds a lock of its own on the file (flock, which SQLite's
// own locks never meet) for as long as it is open; a second game finds it taken and runs
// read-only. A frame's commit never waits for another program's lock: it fails and is tried
// again later. A file that cannot be opened or written now is tried again with a growing
// pause, and once it can be, it is given the whole of what the session holds.

namespace eng {
namespace {

constexpr const char* kCreateSql =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)";
constexpr int kPeerReadWaitMs = 1000;  // how long an open waits for a game reading the file
constexpr int kFirstRetry = 30;        // frame commits before the first try again (half a second)
constexpr int kLongestRetry = 600;     // the pause doubles up to ten seconds
constexpr int kFailuresBeforeReopen = 3;  // failed writes in a row before a new connection

namespace fs = std::filesystem;

// Result codes that mean "this file is not a store", as opposed to "cannot use it now".
bool is_invalid_file(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

// A text for one line of the log: SQLite's own reports may hold line breaks.
std::string one_line(std::string_view s, size_t most = 300) {
  std::string out;
  for (char c : s) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > most) out = out.substr(0, most) + "...";
  return out;
}

std::string sql_error(sqlite3* db, int rc) {
  std::string e = sqlite3_errstr(rc);
  if (db) {
    std::string m = sqlite3_errmsg(db);
    if (!m.empty() && m != e && m != "not an error") e += ": " + m;
  }
  return one_line(e);
}

// A table definition in one spelling: lower case outside quoted texts, no comments, no
// quotes around names, one blank only between two words.
std::string normalized_sql(std::string_view sql) {
  std::string out;
  bool space = false;
  auto word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '\'';
  };
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      space = true;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 1;
      space = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (c == '"' || c == '`' || c == '[' || c == ']') continue;
    if (space && !out.empty() && word(out.back()) && word(c)) out += ' ';
    space = false;
    if (c == '\'') {
      size_t end = i + 1;
      while (end < sql.size() &&
             !(sql[end] == '\'' && (end + 1 >= sql.size() || sql[end + 1] != '\'')))
        end += sql[end] == '\'' ? 2 : 1;
      out.append(sql.substr(i, std::min(end + 1, sql.size()) - i));
      i = end;
      continue;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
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

uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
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

bool PrefStore::close() {
  bool ok = true;
  // A quit's durable commit that just failed is not waited for a second time.
  if (mode_ == Mode::Open || mode_ == Mode::Waiting)
    ok = durable_failed_ ? false : commit_durable();
  else if (mode_ == Mode::ReadOnly)
    ok = dirty_.empty();
  if (!ok)
    log_problem(
        "Preference store " + path_ + ": the progress of this session is not saved (" +
        (mode_ == Mode::ReadOnly ? std::string("the store was not ours to write") : last_why_) +
        ")");
  forget();
  release_lock();
  map_.clear();
  dirty_.clear();
  path_.clear();
  last_why_.clear();
  mode_ = Mode::Memory;
  warned_ = had_file_ = start_known_ = durable_failed_ = last_io_error_ = false;
  start_print_ = 0;
  retry_wait_ = backoff_ = failures_ = busy_ms_ = 0;
  return ok;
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

// 0: the lock is ours; 1: another game holds it; -1: the file cannot be opened (why).
int PrefStore::take_lock(std::string& why) {
#ifdef __EMSCRIPTEN__
  (void)why;
  return 0;  // one page, one game
#else
  std::error_code ec;
  fs::path parent = fs::path(path_).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) {
      why = "cannot create the folder: " + ec.message();
      return -1;
    }
  }
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);  // SQLite says the rest
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return 1;
    why = std::string("cannot lock it: ") + std::strerror(e);
    return -1;
  }
  lock_fd_ = fd;
  return 0;
#endif
}

// Only with the connection closed: closing any descriptor of a file ends every POSIX lock
// the process holds on it, SQLite's own among them.
void PrefStore::release_lock() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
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
  mode_ = Mode::Waiting;
  return attempt(true);
}

// One go at opening the file. The first (at open) reads what the file holds into the
// store; a later one (the file could not be used before) writes the store into the file.
bool PrefStore::attempt(bool first) {
  std::string why;
  std::error_code ec;
  const bool absent = !fs::is_regular_file(path_, ec) || fs::file_size(path_, ec) == 0;
  if (first && absent) {
    start_known_ = true;  // a first start: the file holds nothing
    start_print_ = 0;
  }
  if (lock_fd_ < 0) {
    int lock = take_lock(why);
    if (lock == 1) {
      become_read_only("Preference store " + path_ +
                           " is in use by another game: this one shows what it holds and "
                           "saves nothing",
                       first);
      return false;
    }
    if (lock < 0) {
      if (first) {
        Map rows;
        uint64_t print = 0;
        if (load_snapshot(rows, print)) {  // a location we cannot write may still be read
          map_ = std::move(rows);
          start_known_ = true;
          start_print_ = print;
        }
      }
      return wait_for_file(why);
    }
  }
  Map rows;
  uint64_t print = 0;
  Opened r = open_file(rows, print, why);
  if (r == Opened::Invalid) {
    const std::string bad = why;
    release_lock();
    const std::string dest = move_aside(path_);
    if (dest.empty()) {
      become_read_only("Preference store " + path_ + " is not a valid store (" + bad +
                           ") and cannot be moved aside; progress is kept in memory for this run",
                       false);
      return false;
    }
    rows.clear();
    print = 0;
    if (first) {
      start_known_ = true;
      start_print_ = 0;
    }
    if (take_lock(why) != 0 || (r = open_file(rows, print, why)) != Opened::Ok) {
      warn_once("Preference store " + path_ + " is not a valid store (" + bad +
                "), moved it aside to " + dest + ", but a fresh store cannot be written there (" +
                why + "); progress is kept in memory and it is tried again now and then");
      return wait_for_file(why);
    }
    log_problem("Preference store " + path_ + " is not a valid store (" + bad +
                "); moved it aside to " + dest + " and started a fresh store");
  } else if (r == Opened::Unusable) {
    if (first) {
      if (!rows.empty() || print != 0 || load_snapshot(rows, print)) {
        map_ = std::move(rows);
        start_known_ = true;
        start_print_ = print;
      }
    }
    return wait_for_file(why);
  }
  if (first) {
    map_ = std::move(rows);
    start_known_ = true;
    start_print_ = print;
    mode_ = Mode::Open;
    had_file_ = true;
    return true;
  }
  // The file could not be used before. It takes this session's store only when it still
  // holds what the session started from (or the session had it open and kept it locked).
  if (!had_file_ && (!start_known_ || print != start_print_)) {
    forget();
    release_lock();
    become_read_only("Preference store " + path_ +
                         " can be opened now but holds another save than the one this run "
                         "started from: that save is kept and this run's progress is not written",
                     false);
    return false;
  }
  mode_ = Mode::Open;
  had_file_ = true;
  return write_all();
}

// Another game holds the file, or it must not be written at all: nothing is ever written.
void PrefStore::become_read_only(const std::string& line, bool load_copy) {
  forget();
  mode_ = Mode::ReadOnly;
  last_why_ = "the store was not ours to write";
  if (load_copy) {
    // What the other game has committed, through SQLite's own locks (never moved aside).
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db_, 1000);
      Map rows;
      uint64_t print = 0;
      std::string why;
      if (load(rows, print, why) == 0) map_ = std::move(rows);
    }
    forget();
  }
  warn_once(line);
}

bool PrefStore::wait_for_file(const std::string& why) {
  forget();
  mode_ = Mode::Waiting;
  last_why_ = why;
  backoff_ = backoff_ ? std::min(backoff_ * 2, kLongestRetry) : kFirstRetry;
  retry_wait_ = backoff_;
  warn_once("Preference store " + path_ + " cannot be used now (" + why +
            "); progress is kept in memory and the store is tried again now and then");
  return false;
}

// Opens, checks and loads the file. Invalid: the file is not a store of ours (why says
// what). Unusable: it cannot be used now (why says why); rows holds what could be read.
PrefStore::Opened PrefStore::open_file(Map& rows, uint64_t& print, std::string& why) {
  why.clear();
  auto unusable = [&](int rc) {
    why = sql_error(db_, rc);
    forget();
    return Opened::Unusable;
  };
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return unusable(rc);
  // Holding the game's lock, the only other users of the file are games that read it for a
  // moment (a second game opens it read-only): wait for them rather than give up the store.
  sqlite3_busy_timeout(db_, lock_fd_ >= 0 ? std::max(busy_ms_, kPeerReadWaitMs) : busy_ms_);

  std::vector<std::string> check;
  rc = query_texts(db_, "PRAGMA quick_check", check);
  if (rc != SQLITE_OK) {
    if (!is_invalid_file(rc)) return unusable(rc);
    why = sqlite3_errstr(rc);
    forget();
    return Opened::Invalid;
  }
  if (check.empty() || check.front() != "ok") {
    why = "quick check: " + (check.empty() ? std::string("no answer") : one_line(check.front()));
    forget();
    return Opened::Invalid;
  }
  switch (load(rows, print, why)) {
    case 0:
      break;
    case 1:
      forget();
      return Opened::Invalid;
    default:
      forget();
      return Opened::Unusable;
  }
  if (sqlite3_db_readonly(db_, "main") == 1) {
    why = "the file is read-only";
    forget();
    return Opened::Unusable;
  }

  // journal_mode answers with the mode in force; a file system without WAL support keeps
  // the rollback journal, which is just as safe, only slower.
#ifdef __EMSCRIPTEN__
  const char* journal = "PRAGMA journal_mode=DELETE";
#else
  const char* journal = "PRAGMA journal_mode=WAL";
#endif
  if ((rc = sqlite3_exec(db_, journal, nullptr, nullptr, nullptr)) != SQLITE_OK ||
      (rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return unusable(rc);
  // SQLite's own checkpoint would land in the middle of play (a 15 ms frame every few hundred
  // commits). The game checkpoints behind its loading screens and at pause and quit instead;
  // this bound only keeps a session that never changes scene from growing the log for ever.
  exec("PRAGMA wal_autocheckpoint=20000");
  std::vector<std::string> names;
  rc =
      query_texts(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name='prefs'", names);
  if (rc != SQLITE_OK) return unusable(rc);
  if (names.empty() && (rc = sqlite3_exec(db_, kCreateSql, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return unusable(rc);
  // Our writes only ever carry the three type names, and SQLite checks the IN list of the
  // CHECK with two throw-away in-memory tables per upsert (two heap blocks of ~90 KB each,
  // per write); the constraint stays in the file for every other writer, and the file's
  // CHECK is known to be exactly ours.
  if ((rc = sqlite3_exec(db_, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr)) !=
      SQLITE_OK)
    return unusable(rc);

  const char* sqls[] = {
      "BEGIN IMMEDIATE",
      "COMMIT",
      "ROLLBACK",
      ("INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
       "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"),
      "DELETE FROM prefs WHERE key = ?1",
  };
  sqlite3_stmt** sts[] = {&st_begin_, &st_commit_, &st_rollback_, &st_upsert_, &st_delete_};
  for (size_t n = 0; n < 5; ++n) {
    rc = sqlite3_prepare_v3(db_, sqls[n], -1, SQLITE_PREPARE_PERSISTENT, sts[n], nullptr);
    if (rc != SQLITE_OK) return unusable(rc);
  }
  sqlite3_busy_timeout(db_, busy_ms_);  // play's commits never wait
#ifdef __EMSCRIPTEN__
  browser_save::note_written();  // a fresh store, or a damaged one moved aside
#endif
  return Opened::Ok;
}

// Checks that the file's prefs table is exactly ours and reads every row into rows, with a
// fingerprint of them. An empty database is fine (the table is created afterwards); other
// tables without ours mean a foreign file. 0: read; 1: not a store of ours (why); 2: cannot
// be read now (why).
int PrefStore::load(Map& rows, uint64_t& print, std::string& why) {
  rows.clear();
  print = 0;
  auto failed = [&](int rc) {
    why = is_invalid_file(rc) ? std::string(sqlite3_errstr(rc)) : sql_error(db_, rc);
    return is_invalid_file(rc) ? 1 : 2;
  };
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &st, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  struct Col {
    std::string name, type;
    int notnull, pk;
    bool has_default;
  };
  std::vector<Col> cols;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [&](int c) {
      const unsigned char* t = sqlite3_column_text(st, c);
      std::string s = t ? reinterpret_cast<const char*>(t) : "";
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    };
    cols.push_back({text(1), text(2), sqlite3_column_int(st, 3), sqlite3_column_int(st, 5),
                    sqlite3_column_type(st, 4) != SQLITE_NULL});
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return failed(rc);
  std::vector<std::string> names;
  rc = query_texts(db_, "SELECT name FROM sqlite_master", names);
  if (rc != SQLITE_OK) return failed(rc);
  if (cols.empty()) {
    if (names.empty()) return 0;
    why = "it holds other tables and no prefs table";
    return 1;
  }
  bool shape_ok = cols.size() == 3 && cols[0].name == "key" && cols[0].type == "text" &&
                  cols[0].pk == 1 && cols[0].notnull == 1 && cols[1].name == "type" &&
                  cols[1].type == "text" && cols[1].notnull == 1 && cols[1].pk == 0 &&
                  cols[2].name == "value" && cols[2].type.empty() && cols[2].notnull == 1 &&
                  cols[2].pk == 0 && !cols[0].has_default && !cols[1].has_default &&
                  !cols[2].has_default;
  if (!shape_ok) {
    why = "the prefs table has other columns";
    return 1;
  }
  // The columns are right; collations, CHECKs, triggers and indexes are read from the
  // definitions themselves.
  std::vector<std::string> defs, types, extras;
  rc = query_texts(db_, "SELECT sql FROM sqlite_master WHERE lower(name) = 'prefs'", defs);
  if (rc == SQLITE_OK)
    rc = query_texts(db_, "SELECT type FROM sqlite_master WHERE lower(name) = 'prefs'", types);
  if (rc == SQLITE_OK)
    rc = query_texts(db_,
                     "SELECT name FROM sqlite_master WHERE lower(tbl_name) = 'prefs' AND "
                     "type IN ('index', 'trigger') AND sql IS NOT NULL",
                     extras);
  if (rc != SQLITE_OK) return failed(rc);
  if (types.size() != 1 || types[0] != "table") {
    why = "prefs is not a table";
    return 1;
  }
  const std::string def = normalized_sql(defs[0]);
  if (def != normalized_sql(kCreateSql)) {
    const char* what =
        def.find("collate") != std::string::npos
            ? "the prefs table compares with a collation of its own"
        : def.find("check") == std::string::npos ||
                def.find("check(type in('int','float','string'))") == std::string::npos
            ? "the prefs table has a CHECK of its own"
            : "the prefs table is declared otherwise";
    why = std::string(what) + ": " + one_line(defs[0], 200);
    return 1;
  }
  if (!extras.empty()) {
    why = "the prefs table has an index or trigger of its own (" + one_line(extras[0], 80) + ")";
    return 1;
  }

  rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    int klen = sqlite3_column_bytes(st, 0);
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (!k || !t) continue;
    std::string_view type(t);
    Entry e;
    e.present = true;
    uint64_t h = fnv(k, static_cast<size_t>(klen));
    if (type == "int") {
      e.type = PrefType::Int;
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      e.i = static_cast<int32_t>(std::clamp<sqlite3_int64>(v, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
      h = fnv(&e.i, sizeof e.i, fnv("i", 1, h));
    } else if (type == "float") {
      e.type = PrefType::Float;
      if (sqlite3_column_type(st, 2) ==
          SQLITE_TEXT)  // NaN is kept as text: SQLite turns a NaN REAL into NULL
        e.f = std::strtof(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), nullptr);
      else  // another writer's double beyond the float's range ends at its largest value
        e.f = [](double d) {
          const double most = std::numeric_limits<float>::max();
          return static_cast<float>(std::isinf(d) ? d : std::clamp(d, -most, most));
        }(sqlite3_column_double(st, 2));
      uint32_t bits = 0;
      std::memcpy(&bits, &e.f, sizeof bits);
      h = fnv(&bits, sizeof bits, fnv("f", 1, h));
    } else if (type == "string") {
      e.type = PrefType::String;
      auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      e.s.assign(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
      h = fnv(e.s.data(), e.s.size(), fnv("s", 1, h));
    } else {
      continue;  // the table's CHECK keeps other types out
    }
    print += h;  // in any row order
    rows.insert_or_assign(std::string(k, static_cast<size_t>(klen)), std::move(e));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    rows.clear();
    print = 0;
    return failed(rc);
  }
  return 0;
}

// Reads the file as it stands, without the WAL or any lock (for a location we cannot
// write, where SQLite cannot create its side files). False when nothing could be read.
bool PrefStore::load_snapshot(Map& rows, uint64_t& print) {
  forget();
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) return false;
  std::string uri = "file:";
  for (char c : path_) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  uri += "?immutable=1";
  bool ok = false;
  if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    std::string why;
    ok = load(rows, print, why) == 0;
  }
  forget();
  return ok;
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
  mark_dirty(*it);
  return e;
}

void PrefStore::mark_dirty(Map::value_type& node) {
  durable_failed_ = false;  // something new to try again for
  if (mode_ == Mode::Memory || node.second.dirty) return;
  node.second.dirty = true;
  dirty_.push_back(&node);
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
  if (mode_ == Mode::Memory) {
    map_.erase(it);
    return;
  }
  // Kept as a tombstone until the deletion is committed.
  it->second.present = false;
  mark_dirty(*it);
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
  durable_failed_ = false;  // frames ran since: a quit tries again
  switch (mode_) {
    case Mode::Memory:
    case Mode::ReadOnly:
      return false;
    case Mode::Waiting:
      if (retry_wait_ > 0) {
        --retry_wait_;
        return false;
      }
      return attempt(false) && dirty_.empty();
    case Mode::Open:
      break;
  }
  if (dirty_.empty()) return true;
  if (retry_wait_ > 0) {
    --retry_wait_;
    return false;
  }
  return write_pending();
}

bool PrefStore::checkpoint() {
  if (mode_ != Mode::Open) return commit();
  if (!dirty_.empty() && !write_pending()) return false;
  return mode_ == Mode::Open && exec("PRAGMA wal_checkpoint(PASSIVE)");
}

bool PrefStore::commit_durable() {
  if (mode_ == Mode::Memory || mode_ == Mode::ReadOnly) return false;
  busy_ms_ = lock_wait_ms_;  // another program's lock is waited for, a while
  retry_wait_ = 0;
  if (mode_ == Mode::Waiting) attempt(false);
  bool ok = false;
  if (mode_ == Mode::Open && db_) {
    sqlite3_busy_timeout(db_, busy_ms_);
    exec("PRAGMA synchronous=FULL");
    ok = dirty_.empty() || write_pending();
    // A write that failed once on an I/O error (one that passes) is not the end of a quit's
    // progress: two more tries at once. A lock was already waited for, and a file that is
    // no store any more is not written over.
    for (int again = 0; !ok && last_io_error_ && again < 2 && mode_ == Mode::Open && db_; ++again)
      ok = write_pending();
    // The checkpoint syncs the WAL, copies it into the database file and syncs that too,
    // which also covers the frames committed earlier without a sync. The commit above is
    // durable by itself (a synced WAL): a checkpoint kept off by a reader loses nothing.
    if (ok && db_) exec("PRAGMA wal_checkpoint(TRUNCATE)");
    if (db_) {
      exec("PRAGMA synchronous=NORMAL");
      sqlite3_busy_timeout(db_, 0);
    }
  }
  busy_ms_ = 0;
#ifdef __EMSCRIPTEN__
  browser_save::flush_now();
#endif
  durable_failed_ = !(ok && dirty_.empty());
  return !durable_failed_;
}

namespace {
void bind_entry(sqlite3_stmt* st, const std::string& key, PrefType type, int32_t i, float f,
                const std::string& s) {
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_text(st, 2, pref_type_name(type), -1, SQLITE_STATIC);
  switch (type) {
    case PrefType::Int:
      sqlite3_bind_int(st, 3, i);
      break;
    case PrefType::Float:
      if (std::isnan(f))
        sqlite3_bind_text(st, 3, "NaN", 3, SQLITE_STATIC);
      else
        sqlite3_bind_double(st, 3, static_cast<double>(f));
      break;
    case PrefType::String:
      sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      break;
  }
}
}  // namespace

bool PrefStore::write_pending() {
  // One transaction at a time: none is open when a commit starts, and none stays open after.
  assert(sqlite3_get_autocommit(db_) && "a store transaction is already open");
  int rc = sqlite3_step(st_begin_);
  sqlite3_reset(st_begin_);
  rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  for (size_t n = 0; rc == SQLITE_OK && n < dirty_.size(); ++n) {
    const std::string& key = dirty_[n]->first;
    const Entry& e = dirty_[n]->second;
    assert(e.dirty && "the dirty list holds only changed entries");
    sqlite3_stmt* st = e.present ? st_upsert_ : st_delete_;
    if (e.present)
      bind_entry(st, key, e.type, e.i, e.f, e.s);
    else
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    rc = sqlite3_step(st);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(st);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st_commit_);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(st_commit_);
  }
  sqlite3_clear_bindings(st_upsert_);
  sqlite3_clear_bindings(st_delete_);
  if (rc != SQLITE_OK) return saving_failed(rc);
  assert(sqlite3_get_autocommit(db_) && "a commit closes its transaction");
#ifdef __EMSCRIPTEN__
  browser_save::note_written();
#endif
  for (auto* node : dirty_) {
    node->second.dirty = false;
    if (!node->second.present) map_.erase(map_.find(node->first));
  }
  dirty_.clear();
  saving_works();
  return true;
}

// The file takes the whole store: for a file that could not be used before.
bool PrefStore::write_all() {
  int rc = sqlite3_step(st_begin_);
  sqlite3_reset(st_begin_);
  rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
  for (auto it = map_.begin(); rc == SQLITE_OK && it != map_.end(); ++it) {
    if (!it->second.present) continue;
    const Entry& e = it->second;
    bind_entry(st_upsert_, it->first, e.type, e.i, e.f, e.s);
    rc = sqlite3_step(st_upsert_);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(st_upsert_);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st_commit_);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(st_commit_);
  }
  sqlite3_clear_bindings(st_upsert_);
  if (rc != SQLITE_OK) {
    // Every entry is to be written, whenever the next try comes.
    for (auto& node : map_) mark_dirty(node);
    return saving_failed(rc);
  }
#ifdef __EMSCRIPTEN__
  browser_save::note_written();
#endif
  for (auto it = map_.begin(); it != map_.end();) {
    it->second.dirty = false;
    it = it->second.present ? std::next(it) : map_.erase(it);
  }
  dirty_.clear();
  saving_works();
  return true;
}

bool PrefStore::saving_failed(int rc) {
  last_why_ = sql_error(db_, rc);
  if (!sqlite3_get_autocommit(db_)) {
    sqlite3_step(st_rollback_);
    sqlite3_reset(st_rollback_);
  }
  assert(sqlite3_get_autocommit(db_) && "a failed commit is rolled back");
  backoff_ = backoff_ ? std::min(backoff_ * 2, kLongestRetry) : kFirstRetry;
  retry_wait_ = backoff_;
  const bool locked = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
  last_io_error_ = (rc & 0xff) == SQLITE_IOERR;
  warn_once("Preference store " + path_ + ": saving failed (" + last_why_ +
            (locked ? ", held by another program" : "") +
            "); progress is kept in memory and saving will be retried");
  // A connection that keeps failing may be stuck on what went wrong: the next try opens
  // the file anew (the lock stays ours), and that gives it the whole store.
  if (++failures_ >= kFailuresBeforeReopen) {
    forget();
    mode_ = Mode::Waiting;
  }
  return false;
}

void PrefStore::saving_works() {
  if (warned_)
    log_problem("Preference store " + path_ +
                ": saving works again; every change so far is in the file");
  warned_ = false;
  failures_ = 0;
  backoff_ = 0;
  retry_wait_ = 0;
  last_why_.clear();
}

void PrefStore::set_page_limit_for_tests(int pages) {
  if (!db_) return;
  std::string sql = "PRAGMA max_page_count=" + std::to_string(pages > 0 ? pages : 1073741823);
  exec(sql.c_str());
}

PrefStore& prefs() {
  // The log must outlive the store, which may log while closing at exit: made first.
  static const bool log_first = (keep_log_alive(), true);
  (void)log_first;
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
