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

// From now on SIGTERM (a logout, `kill`) ends the event loop with status
// 143 (128 + the signal), asking nothing, and main goes on after the loop.
// Where the main thread is still inside the loop a file system's patience
// later, it is waiting there for long work held by a disk that does not
// answer (a save, Revert's reading), which may never come back: `endHeld`
// is called there with the status, to keep what the run keeps and end the
// process (endLeavingWorkBehind). Where the main thread never gets back to
// the loop at all (held outside it by such a disk), the run ends a few
// seconds after the signal all the same, with status 143 and the settings
// written or journaled as keepSettingsAtExit keeps them. Main thread, once
// the application object exists.
void endLoopOnTerminate(std::function<void(int status)> endHeld);

// Ends the process with `status` now, leaving behind the threads still
// blocked on a disk that does not answer. Only once the settings are written
// or journaled: nothing else runs after this (no destructor, no exit
// handler).
[[noreturn]] void endLeavingWorkBehind(int status);

// From now on an exit() from inside the run writes the settings first. Qt
// ends the process that way when the display goes away (the X server ended,
// the connection broke), from inside the event loop, so main never goes on.
// Call after the settings are loaded, so this runs before they are gone.
void keepSettingsAtExit();

} // namespace zorv::UnplannedEnd
