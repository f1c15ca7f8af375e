#pragma once

#include <mutex>

namespace zorv::platform {

// The lock between the main thread and the audio render callback. It
// meets Lockable, so std::lock_guard, std::unique_lock and std::try_to_lock
// work with it. The render callback only ever calls try_lock, which never
// blocks and never allocates, and falls back when the lock is busy; other
// threads may lock and should hold it only briefly. No fairness is promised.
class UnfairLock {
public:
    UnfairLock() = default;
    UnfairLock(const UnfairLock&) = delete;
    UnfairLock& operator=(const UnfairLock&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() noexcept { return mutex_.try_lock(); }
    void unlock() noexcept { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

} // namespace zorv::platform
