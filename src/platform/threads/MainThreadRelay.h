#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace zorv::platform {

// Carries calls from a library's own thread to a main-thread callback. Posts
// that arrive while a call is still waiting are folded into it, and after
// cancel() (main thread) the callback is never called again, so the owner of
// the callback may go away while posts are in flight. Posts made while no
// application object exists (before it is made, or once it is being
// destroyed) are dropped.
class MainThreadRelay : public std::enable_shared_from_this<MainThreadRelay> {
public:
    explicit MainThreadRelay(std::function<void()> callback);
    MainThreadRelay(const MainThreadRelay&) = delete;
    MainThreadRelay& operator=(const MainThreadRelay&) = delete;

    // Any thread: schedules one call on the main thread unless one is waiting.
    void post();
    // Main thread: no call happens after this returns.
    void cancel();

private:
    void deliver();

    std::function<void()> callback_; // main thread only
    std::atomic<bool> pending_{false};
    bool cancelled_ = false; // main thread only
};

} // namespace zorv::platform
