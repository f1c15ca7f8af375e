#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace zorv::platform {

// The calls a settings store makes on its folder's disk (its writes, a look
// at what the file holds), each on a thread of its own and one at a time,
// waited for by the caller within the file system's patience: a folder on a
// stick or a network mount that stopped answering holds that thread, in the
// kernel, for as long as it likes, and never a window for longer. Past the
// patience the call finishes by itself whenever the disk answers; until it
// has, the next call is not started and answers false at once, so neither
// stuck threads nor waits pile up.
class DefaultsDiskThread {
public:
    DefaultsDiskThread() = default;
    // Waits for a call still under way, however long it takes: it uses the
    // store, which goes after this.
    ~DefaultsDiskThread();
    DefaultsDiskThread(const DefaultsDiskThread&) = delete;
    DefaultsDiskThread& operator=(const DefaultsDiskThread&) = delete;

    // Runs call on a thread of its own and waits for it at most patience, and
    // longer by what the call allows with waitLonger() (a wait for another
    // writer's lock is no silence of the disk). A call under way that has
    // not outlived its caller's patience is waited for first, within the
    // same patience. True once call has finished in time (what it threw
    // thrown here); false when it has not, or was not started: an earlier
    // call is still held.
    bool run(std::function<void()> call, std::chrono::milliseconds patience);
    // Waits at most patience for a call under way, an overdue one too; true
    // when none is under way (any more).
    bool idleWithin(std::chrono::milliseconds patience);
    // From the call: its caller waits that much longer for it.
    void waitLonger(std::chrono::milliseconds more);

private:
    // Waits until done() or start + patience (moved on by waitLonger) has
    // passed; true in the first case.
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point start,
        std::chrono::milliseconds patience, const std::function<bool()>& done);

    std::mutex mutex_;
    std::condition_variable finished_;
    bool underWay_ = false;
    // The call under way outlived its caller's patience: the disk does not
    // answer.
    bool overdue_ = false;
    // How much longer than the patience the call under way may take.
    std::chrono::milliseconds longer_ {0};
};

} // namespace zorv::platform
