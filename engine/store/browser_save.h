#pragma once
// The browser build's save folder: a file system in memory whose files are written out to the
// browser's IndexedDB, so the store's file outlives a reload, a closed tab or a killed browser.
// Only the browser build has it; the desktop store writes its file directly.
#include <string>

namespace eng::browser_save {

// The folder the store's file lives in, in the browser.
inline constexpr const char* kFolder = "/save";
// How long a committed change may wait in memory before a write-out to IndexedDB starts.
inline constexpr double kMaxDelaySeconds = 0.25;

// Mounts the browser's database on kFolder and reads its files in; `done` runs once they are
// there (ok false: the database could not be read, the game goes on with an empty folder).
void mount(void (*done)(bool ok));
// The store changed its file: a write-out becomes due.
void note_written();
// Starts a write-out when one is due and none is running (the page calls this every frame).
void tick();
// Starts a write-out now, or as soon as the running one ends (pause, hide, page hide).
void flush_now();
// The page may go away before a write-out ends (hidden, page hide): keeps the files changed
// since the last finished one in localStorage, which writes at once; the next start takes
// them back where they are newer than the database's copy.
void keep_now();
// Write-outs finished since the start, and whether changes wait for one (tests, diagnostics).
int writes_done();
bool pending();

}  // namespace eng::browser_save
