#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zorv::platform {

// Work that can take long (an edit of a long file, a save) runs through
// here, so that the windows stay alive while it runs.
//
// Called on the main thread of a running application, the work runs on a
// thread of its own while the main thread waits for it in a loop that keeps
// the windows answering the desktop (its pings, painting, exposure) and keeps
// timers running (the playback's), but acts on nothing the person does: keys,
// clicks, wheel, drops, closing a window and quitting that arrive meanwhile
// are dropped, and what other work posts through onMain waits until the work
// is done. Anywhere else (no application, another thread) it runs on the spot.
//
// The work must touch nothing that lives on the main thread: it works on
// copies (buffers are shared copy-on-write, so a copy is cheap) and answers
// its result, which the caller installs once this returns. What the work
// throws is thrown again here.
void runLongWork(const std::function<void()>& work);

// runLongWork for work that answers a value.
template <class Work>
auto longWork(Work&& work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        runLongWork(work);
    } else {
        std::optional<Result> result;
        runLongWork([&] { result.emplace(work()); });
        return std::move(*result);
    }
}

// True on the main thread while it waits for long work.
bool longWorkRunning();

// Called with true as long work starts waiting and with false once it is
// done, on the main thread. The application shows the person that it is
// busy through it (a busy pointer). One indicator at a time; nullptr removes it.
void setLongWorkIndicator(std::function<void(bool busy)> indicator);

// Tests only: called on the work's own thread just before each long work, so
// a test can hold the work until it has done what it does meanwhile.
void setLongWorkTestHook(std::function<void()> hook);

// Dispatch's side: runs fn now, or once the long work the main thread waits
// for is done, after the caller has installed its result. Main thread only.
void runUnlessLongWork(std::function<void()> fn);

} // namespace zorv::platform
