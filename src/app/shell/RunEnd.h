#pragma once

// What the run keeps as it ends, however it ends (docs/ARCHITECTURE.md,
// "Ending a run"): after the event loop (Quit, a signal), where a signal
// finds the loop held by long work, at an exit() from inside the run (a lost
// display), and where the end's watch ends a run whose main thread never
// comes back. Later starts are no longer taken, and their requests not yet
// opened and the files still being read go into Open Recent; then the
// settings are written, or journaled.

namespace zorv {

class AppDelegate;
namespace Launch {
struct Role;
} // namespace Launch

class RunEnd final {
public:
    // From now on an exit() from inside the run and the end's watch end the
    // run here. Main thread, once the delegate exists; both live longer than
    // this.
    RunEnd(Launch::Role& role, AppDelegate& delegate);
    // The end's watch no longer uses them.
    ~RunEnd();
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;

    // A signal found the main thread still inside the loop a patience later,
    // waiting for long work: ends the run, and the process with `status`.
    void endHeld(int status);
    // After the event loop: ends the run, and the process with `status` where
    // work a disk holds is still running.
    void afterTheLoop(int status);

private:
    // Main thread: later starts are no longer taken, background work is
    // waited for a patience at most, what the run leaves is kept and the
    // settings are written or journaled. False when background work was
    // still running.
    bool end();
    // Any thread, wherever the main thread is: the requests taken and not
    // yet opened and the files still being read go into Open Recent.
    void keep();

    Launch::Role& role_;
    AppDelegate& delegate_;
    // The main thread is ending the run already.
    bool ending_ = false;
};

} // namespace zorv
