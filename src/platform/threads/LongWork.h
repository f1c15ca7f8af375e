#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace zorv::platform {

// Runs work that can take long (an edit of a long file, a save) on a thread
// of its own while the main thread waits with the windows alive, acting on
// the person's input only once the work is done: what that wait lets
// through, what it keeps for later and what the work may touch is
// docs/ARCHITECTURE.md's "Long work". Anywhere but on the main thread of a
// running application it runs on the spot. What the work throws is thrown
// again here; the caller installs the result once this returns.
//
// Work on a disk that may stop answering (a save, Revert's read) tells it
// through `disk`: where its disk holds it, only its own window waits.
struct DiskWork;
void runLongWork(const std::function<void()>& work, const DiskWork* disk = nullptr);

// Long work on a file whose disk may stop answering (a stick, a network
// mount): whenever its thread has waited a file system's patience in one
// wait of the kernel, at its start or midway, `told(true)` tells it, and
// `told(false)` once that wait is over (the disk answered, or the work
// ended). From the first time on, the wait holds back only the input of
// the work's own window (`isOwn`): the other windows take keys, closes and
// Quit meanwhile, and nothing posted waits for the work; what was kept for
// them until then is handed on at once.
struct DiskWork {
    // Whether an event to `receiver` is one for the work's own window.
    std::function<bool(const QObject& receiver)> isOwn;
    // Main thread.
    std::function<void(bool waiting)> told;
    // The disk already did not answer a look as the work starts: told at
    // once, and told it answered only once the work's thread was seen held
    // there and going on again.
    bool heldAtStart = false;
};

// runLongWork for work that answers a value.
template <class Work>
auto longWork(Work&& work, const DiskWork* disk = nullptr) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        runLongWork(work, disk);
    } else {
        std::optional<Result> result;
        runLongWork([&] { result.emplace(work()); }, disk);
        return std::move(*result);
    }
}

// True on the main thread while it waits for long work (one its disk holds
// included).
bool longWorkRunning();

// Called with true as long work starts waiting and with false once it is
// done, on the main thread. The application shows the person that it is
// busy through it (a busy pointer). One indicator at a time; nullptr removes it.
void setLongWorkIndicator(std::function<void(bool busy)> indicator);

// Asked, once the work is done, of each window whose close the window system
// requested meanwhile, just before the request is handed on: whether the
// window takes a close now. The window system's own requests reach no window
// a modal dialog blocks, so the application answers that here (a close
// asked meanwhile may come while an earlier one's question is up). Without
// one, every kept close is handed on. One rule at a time; nullptr removes it.
void setKeptCloseRule(std::function<bool(QObject& window)> mayClose);

// Tests only: called on the work's own thread just before each long work, so
// a test can hold the work until it has done what it does meanwhile.
void setLongWorkTestHook(std::function<void()> hook);

// Dispatch's side: runs fn now, or once the long work the main thread waits
// for is done, after the caller has installed its result (now where a disk
// holds every such work: DiskWork). Main thread only.
void runUnlessLongWork(std::function<void()> fn);

} // namespace zorv::platform
