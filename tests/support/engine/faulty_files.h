#pragma once
// A SQLite file layer of ours over the real one, made the default for the process: it
// counts the write operations SQLite makes on every file (writes, truncations, syncs) and
// fails chosen ones, or kills the process at one, or refuses to open, or opens read-only.
// For trials of a full disk, an I/O error, a lock, a process killed in the middle of a
// write. Installed on first use; reset() puts everything back to plain pass-through.
#include <sqlite3.h>

namespace test {

class FaultyFiles {
 public:
  // Installs the layer (once) and clears every fault and count.
  static void reset();
  // Write operations passed on since the last reset (failed ones included).
  static long writes();
  // The n-th write operation from now (1 = the next) fails with code; the others pass.
  static void fail_one(long n, int code = SQLITE_IOERR_WRITE);
  // Every write operation from the n-th on fails with code, until reset (a full disk).
  static void fail_from(long n, int code = SQLITE_FULL);
  // The process is killed (SIGKILL) just before the n-th write operation from now.
  static void kill_at(long n);
  // While on, opening a database file fails (SQLITE_CANTOPEN).
  static void refuse_open(bool on);
  // While on, files open read-only (as on a read-only file system).
  static void read_only(bool on);
};

}  // namespace test
