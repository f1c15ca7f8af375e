#pragma once

// The ends of a run that do not come through Quit: a signal that ends it
// (SIGTERM, SIGINT, SIGHUP), an exit() from inside the run (a lost display)
// and the end's watch, which ends a run whose main thread does not; and one
// that must never come, at the file-size limit. What each keeps, and why it
// is made so: docs/ARCHITECTURE.md, "Ending a run".

#include <functional>

namespace zorv::UnplannedEnd {

// Ignores SIGXFSZ, so a write past the file-size limit fails with EFBIG.
// First thing in main.
void neverEndAtTheFileSizeLimit();

// Blocks the signals that end the run (SIGTERM; SIGINT and SIGHUP unless
// the process started with them ignored, which then stay so) in this thread
// and every thread made after it, and starts the thread of their own that
// takes them: it has the event loop ended (endLoopOnSignal) and starts the
// end's watch. Children made by fork() start with the signals blocked that
// the process started with. First thing in main, before any thread is made.
void takeEndingSignalsOnTheirOwnThread();

// The signal that ends the run, once it came; else 0.
int signalTaken();

// From now on the signal taken ends the event loop with status 128 + the
// signal, and where the main thread is still inside the loop a file
// system's patience later (waiting for long work), calls `endHeld` there
// with that status. Main thread, once the application object exists.
void endLoopOnSignal(std::function<void(int status)> endHeld);

// Ends the process with `status` now (_exit: no destructor, no exit
// handler), leaving behind the threads a disk holds. Only once the settings
// are written or journaled.
[[noreturn]] void endLeavingWorkBehind(int status);

// From now on an exit() from inside the run (the application object still
// exists) calls `end` on the main thread, writes or journals the settings and
// ends the process with endLeavingWorkBehind and exit's status; and the end's
// watch writes or journals the settings before it ends the run. Once the
// settings are loaded.
void endAtExitAsHeld(std::function<void()> end);

// From now on the end's watch calls `keep` on its own thread before it
// writes the settings: it must not wait for the main thread, wherever that
// is held. Set it empty before what it uses goes.
void keepWhereTheMainThreadIsHeld(std::function<void()> keep);

} // namespace zorv::UnplannedEnd
