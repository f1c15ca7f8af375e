#pragma once

// The ends of a run that do not come through Quit: SIGTERM and a lost
// display. Neither asks about unsaved changes; what each keeps: see
// docs/ARCHITECTURE.md, "Ending a run". And one that must never come: a
// file-size limit.

#include <functional>

namespace zorv::UnplannedEnd {

// From now on a write past the file-size limit (`ulimit -f`) fails with
// EFBIG, a failure its writer reports, instead of ending the process with
// SIGXFSZ and every window's unsaved changes with it. First thing in main,
// before anything is written and before any thread starts.
void neverEndAtTheFileSizeLimit();

// From now on SIGTERM is blocked in this thread and every thread it makes,
// and a thread of its own, started here, takes it: a thread the kernel
// holds (a call waiting on a disk that does not answer, which only a fatal
// signal wakes) would keep it pending for ever, and so would a taking
// thread made later than the first call that may touch such a disk (the
// application object reads the person's Qt settings). A SIGTERM taken
// before endLoopOnTerminate ends the loop as soon as it runs (terminated()
// tells main meanwhile); where the main thread never gets there, the end's
// watch ends the run a few seconds after the signal with status 143, the
// settings written or journaled once endAtExitAsHeld was called. A child
// process starts with the signals the process started with. First thing in
// main, before any thread is made.
void takeTerminateOnItsOwnThread();

// Whether SIGTERM came: main ends a start that has not run its loop yet.
bool terminated();

// From now on SIGTERM (a logout, `kill`) ends the event loop with status
// 143 (128 + the signal), asking nothing, and main goes on after the loop.
// Where the main thread is still inside the loop a file system's patience
// later, it is waiting there for long work held by a disk that does not
// answer (a save, Revert's reading), which may never come back: `endHeld`
// is called there with the status, to keep what the run keeps and end the
// process (endLeavingWorkBehind). Where the main thread never gets back to
// the loop at all (held outside it by such a disk, even in the kernel), the
// run ends a few seconds after the signal all the same, with status 143 and
// the settings written or journaled once endAtExitAsHeld was called. Main
// thread, once the application object exists; after
// takeTerminateOnItsOwnThread.
void endLoopOnTerminate(std::function<void(int status)> endHeld);

// Ends the process with `status` now, leaving behind the threads still
// blocked on a disk that does not answer. Only once the settings are written
// or journaled: nothing else runs after this (no destructor, no exit
// handler).
[[noreturn]] void endLeavingWorkBehind(int status);

// From now on an exit() while the application object still exists, from
// inside the run, ends the run as SIGTERM does where the loop is held. Qt
// calls exit() so when the display goes away (the X server ended, the
// connection broke), and main never goes on. `keep` keeps what main would
// have kept after the loop (on the main thread only); then the settings are
// written or journaled and the process ends with exit's status, leaving
// behind work a disk holds, which exit's usual course would wait for (and,
// meanwhile, a display that came back could be used by what is left of the
// run). Where that is held in turn, the run ends a few seconds later all
// the same, the settings written or journaled. An exit() once main has
// returned goes its usual way. Call after the settings are loaded.
void endAtExitAsHeld(std::function<void()> keep);

// From now on, where the end's watch ends the run (the main thread never
// got back to end it), it runs `keep` first, on a thread of its own and
// within its wait for the settings' write: what main would keep after the
// loop, kept without the main thread. `keep` must therefore be safe
// whatever the main thread is held in (the settings' own calls included);
// it runs at most once. Set it empty before what it uses goes.
void keepWhereTheMainThreadIsHeld(std::function<void()> keep);

} // namespace zorv::UnplannedEnd
