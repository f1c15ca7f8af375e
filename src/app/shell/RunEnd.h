#pragma once

// What the run keeps as it ends, however it ends (docs/ARCHITECTURE.md,
// "Ending a run"): after the event loop (Quit, a signal), where a signal
// finds the loop held by long work, at an exit() from inside the run (a lost
// display), and where the end's watch ends a run whose main thread never
// comes back. Later starts are no longer taken, and their requests not yet
// opened and the files still being read go into Open Recent; then the
// settings are written, or journaled.

#include "app/startup/UnplannedEnd.h"

namespace zorv {

class AppDelegate;
namespace Launch {
struct Role;
} // namespace Launch

class RunEnd final {
public:
    // From now on, until this goes, a signal that ends the run ends the
    // event loop, and where the main thread stays inside it (waiting for
    // long work), an exit() from inside the run (a lost display) and the
    // end's watch end the run here. Main thread, once the delegate exists;
    // both live longer than this.
    RunEnd(Launch::Role& role, AppDelegate& delegate);
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;

    // After the event loop: ends the run, and the process with `status` where
    // work a disk holds is still running.
    void afterTheLoop(int status);

private:
    // The loop was told to end (a signal, Quit) and the main thread is still
    // inside it a patience later, waiting for long work: ends the run, and
    // the process with `status`.
    void endHeld(int status);
    // Main thread: settles, then keeps what the run leaves and writes or
    // journals the settings (UnplannedEnd::keepAndWrite). False when
    // background work was still running.
    bool end();
    // Main thread: later starts are no longer taken, and background work is
    // waited for a patience at most. False when it was still running.
    bool settle();
    // Any thread, wherever the main thread is: the requests taken and not
    // yet opened and the files still being read go into Open Recent.
    void keep();

    Launch::Role& role_;
    AppDelegate& delegate_;
    // The main thread is ending the run already.
    bool ending_ = false;
    // Last, so that they go first, with nothing they use gone yet.
    UnplannedEnd::EndHooks hooks_;
};

} // namespace zorv
