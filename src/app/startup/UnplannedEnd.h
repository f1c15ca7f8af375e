#pragma once

// The ends of a run that do not come through Quit: a signal that ends it
// (SIGTERM, SIGINT, SIGHUP), an exit() from inside the run (a lost display)
// and the end's watch, which ends a run whose main thread does not; and one
// that must never come, at the file-size limit. What each keeps, and why it
// is made so: docs/ARCHITECTURE.md, "Ending a run".

#include <functional>
#include <memory>

namespace zorv::UnplannedEnd {

// Ignores SIGXFSZ, so a write past the file-size limit fails with EFBIG.
// First thing in main.
void neverEndAtTheFileSizeLimit();

// Blocks the signals that end the run (SIGTERM; SIGINT and SIGHUP unless
// the process started with them ignored, which then stay so) in this thread
// and every thread made after it, and starts the thread of their own that
// takes them: it has the event loop ended (EndHooks) and starts the end's
// watch. Children made by fork() start with the signals blocked that
// the process started with. First thing in main, before any thread is made.
void takeEndingSignalsOnTheirOwnThread();

// The signal that ends the run, once it came; else 0.
int signalTaken();

// Ends the event loop with `status`; where the main thread is still inside
// it a file system's patience later (waiting for long work its disk holds:
// Quit, or a signal, while a save waits for a disk that does not answer),
// the EndHooks living then end the run there with that status (their
// `endHeld`). Main thread.
void endLoop(int status);

// Ends the process with `status` now (_exit: no destructor, no exit
// handler), leaving behind the threads a disk holds. Only once the settings
// are written or journaled.
[[noreturn]] void endLeavingWorkBehind(int status);

// What every end of the run does, once, last, wherever the main thread is:
// keeps what the run leaves (the keep of the EndHooks living, if any), then
// writes the settings, or journals them, within kSettingsFlushLimit where
// their disk does not answer. Any thread: a call while another is under way
// waits for that one and does nothing more.
void keepAndWrite();

struct HookState;

// The run's part in the ends that do not come through its own code, for as
// long as this lives. From its making, once the settings are loaded and the
// application object exists (main thread):
//   - the signal taken ends the event loop with status 128 + the signal, and
//     where the main thread is still inside the loop a file system's patience
//     later (waiting for long work), `endHeld` ends the run there with that
//     status;
//   - an exit() from inside the run (the application object still exists)
//     calls `settle` on the main thread, then keepAndWrite, and ends the
//     process with endLeavingWorkBehind and exit's status;
//   - the end's watch runs keepAndWrite, `keep` included, on a thread of its
//     own before it ends the run.
// The calls go with it: destroyed (on the main thread), it waits for a keep
// under way on another thread, and none of them runs after. So they may use
// what lives as long as their owner.
class EndHooks final {
public:
    struct Calls {
        // Main thread.
        std::function<void(int status)> endHeld;
        // Main thread, before keepAndWrite: the run stops what it does.
        std::function<void()> settle;
        // Any thread (the watch's while the main thread is held): must not
        // wait for the main thread, wherever that is held.
        std::function<void()> keep;
    };

    explicit EndHooks(Calls calls);
    ~EndHooks();
    EndHooks(const EndHooks&) = delete;
    EndHooks& operator=(const EndHooks&) = delete;

private:
    // Shared with a call of the watch's, which may outlive its wait.
    std::shared_ptr<HookState> state_;
};

} // namespace zorv::UnplannedEnd
