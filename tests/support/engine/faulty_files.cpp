/*
 * Puts a layer between SQLite and its default file system that can make storage fail on demand.
 * Writes, truncations and syncs pass through one shared counter, which decides whether the call
 * goes on, returns an error or kills the process; reads, locks and shared memory go straight to
 * the real file. The faults are global to the process, so they apply across all files opened
 * through the layer. The first call that arms a fault or resets them registers the layer, and a
 * database opened before that bypasses it.
 */
#include "support/engine/faulty_files.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace test {
namespace {

struct Faults {
  long writes = 0;
  long fail_one = 0, fail_from = 0, kill_at = 0;  // counts at which they happen (0: none)
  int one_code = SQLITE_IOERR_WRITE, from_code = SQLITE_FULL;
  bool refuse_open = false, read_only = false;
};
Faults g;
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

// `base` has to come first: SQLite only knows a sqlite3_file*, and the casts back to File* rely on
// both having the same address.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_file* real(sqlite3_file* f) {
  return reinterpret_cast<File*>(f)->real;
}

// 0 to go on; else the code to fail with.
int count_write() {
  // Counted before the comparisons, so the first write is number 1. A kill or failure is decided
  // before the real call, so that write never reaches the disk.
  long n = ++g.writes;
  if (g.kill_at && n == g.kill_at) ::raise(SIGKILL);
  if (g.fail_one && n == g.fail_one) return g.one_code;
  if (g.fail_from && n >= g.fail_from) return g.from_code;
  return 0;
}

int x_close(sqlite3_file* f) {
  int rc = real(f)->pMethods->xClose(real(f));
  return rc;
}
int x_read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
  return real(f)->pMethods->xRead(real(f), p, n, at);
}
int x_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  if (int rc = count_write()) return rc;
  return real(f)->pMethods->xWrite(real(f), p, n, at);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  // A plain write error becomes the truncate variant SQLite would expect here; other codes, such
  // as SQLITE_FULL, pass unchanged.
  if (int rc = count_write()) return rc == SQLITE_IOERR_WRITE ? SQLITE_IOERR_TRUNCATE : rc;
  return real(f)->pMethods->xTruncate(real(f), size);
}
int x_sync(sqlite3_file* f, int flags) {
  if (int rc = count_write()) return rc == SQLITE_IOERR_WRITE ? SQLITE_IOERR_FSYNC : rc;
  return real(f)->pMethods->xSync(real(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
  return real(f)->pMethods->xFileSize(real(f), size);
}
int x_lock(sqlite3_file* f, int l) {
  return real(f)->pMethods->xLock(real(f), l);
}
int x_unlock(sqlite3_file* f, int l) {
  return real(f)->pMethods->xUnlock(real(f), l);
}
int x_check_reserved(sqlite3_file* f, int* out) {
  return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int x_sector_size(sqlite3_file* f) {
  return real(f)->pMethods->xSectorSize(real(f));
}
int x_device(sqlite3_file* f) {
  return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int x_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
  real(f)->pMethods->xShmBarrier(real(f));
}
int x_shm_unmap(sqlite3_file* f, int del) {
  return real(f)->pMethods->xShmUnmap(real(f), del);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
  return real(f)->pMethods->xUnfetch(real(f), at, p);
}

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  File* file = reinterpret_cast<File*>(f);
  // The real file's object lives in the same allocation, right behind File, in the room that
  // szOsFile reserves.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // SQLite closes a file after a failed open if pMethods is set, so it must be null before the
  // early return below.
  file->base.pMethods = nullptr;
  if (g.refuse_open && (flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
  // SQLITE_OPEN_CREATE is only valid together with READWRITE, so both are dropped.
  if (g.read_only && (flags & SQLITE_OPEN_READWRITE)) {
    flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= SQLITE_OPEN_READONLY;
  }
  int rc = g_real->xOpen(g_real, name, file->real, flags, out_flags);
  if (file->real->pMethods) {
    // SQLite reads the version to learn whether the shared-memory (2) and fetch (3) methods may be
    // called, so it must not promise more than the real file has.
    g_methods.iVersion = file->real->pMethods->iVersion;
    file->base.pMethods = &g_methods;
  }
  return rc;
}
int x_delete(sqlite3_vfs*, const char* name, int sync) {
  return g_real->xDelete(g_real, name, sync);
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}

void install() {
  // A second pass would find this layer as the default and make it forward to itself without end.
  if (g_real) return;
  g_real = sqlite3_vfs_find(nullptr);
  g_vfs = *g_real;
  g_vfs.zName = "hv_faulty";
  // SQLite allocates this many bytes per file: with a 16-byte File and a real size of 120, it is
  // 136.
  g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
  g_vfs.xOpen = x_open;
  g_vfs.xDelete = x_delete;
  g_vfs.xAccess = x_access;
  g_vfs.xFullPathname = x_full_pathname;
  g_vfs.pNext = nullptr;
  std::memset(&g_methods, 0, sizeof g_methods);
  g_methods.xClose = x_close;
  g_methods.xRead = x_read;
  g_methods.xWrite = x_write;
  g_methods.xTruncate = x_truncate;
  g_methods.xSync = x_sync;
  g_methods.xFileSize = x_file_size;
  g_methods.xLock = x_lock;
  g_methods.xUnlock = x_unlock;
  g_methods.xCheckReservedLock = x_check_reserved;
  g_methods.xFileControl = x_file_control;
  g_methods.xSectorSize = x_sector_size;
  g_methods.xDeviceCharacteristics = x_device;
  g_methods.xShmMap = x_shm_map;
  g_methods.xShmLock = x_shm_lock;
  g_methods.xShmBarrier = x_shm_barrier;
  g_methods.xShmUnmap = x_shm_unmap;
  g_methods.xFetch = x_fetch;
  g_methods.xUnfetch = x_unfetch;
  // The 1 makes it the default, so opens that name no file system use it.
  sqlite3_vfs_register(&g_vfs, 1);
}

}  // namespace

void FaultyFiles::reset() {
  install();
  // Also restarts the count at zero; the layer stays registered.
  g = Faults{};
}
long FaultyFiles::writes() {
  return g.writes;
}
void FaultyFiles::fail_one(long n, int code) {
  install();
  // Relative to now: after 7 writes, n = 1 stores 8, and the next write alone fails.
  g.fail_one = g.writes + n;
  g.one_code = code;
}
void FaultyFiles::fail_from(long n, int code) {
  install();
  g.fail_from = g.writes + n;
  g.from_code = code;
}
void FaultyFiles::kill_at(long n) {
  install();
  g.kill_at = g.writes + n;
}
void FaultyFiles::refuse_open(bool on) {
  install();
  g.refuse_open = on;
}
void FaultyFiles::read_only(bool on) {
  // Looked at only when a file is opened; files already open keep their mode.
  install();
  g.read_only = on;
}

}  // namespace test
