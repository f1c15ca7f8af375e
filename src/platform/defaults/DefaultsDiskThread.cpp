#include "platform/defaults/DefaultsDiskThread.h"

#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace zorv::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Call {
    bool finished = false;
    std::exception_ptr error;
};

} // namespace

DefaultsDiskThread::~DefaultsDiskThread()
{
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return !underWay_; });
}

bool DefaultsDiskThread::waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point start,
    std::chrono::milliseconds patience, const std::function<bool()>& done)
{
    for (;;) {
        if (done())
            return true;
        // Read again after each wake: the call may have asked for longer.
        const Clock::time_point deadline = start + patience + longer_;
        if (Clock::now() >= deadline)
            return false;
        finished_.wait_until(lock, deadline);
    }
}

bool DefaultsDiskThread::run(std::function<void()> call, std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    const Clock::time_point start = Clock::now();
    if (underWay_ && (overdue_ || !waitUntil(lock, start, patience, [this] { return !underWay_; }))) {
        overdue_ = true;
        return false;
    }
    auto state = std::make_shared<Call>();
    underWay_ = true;
    overdue_ = false;
    longer_ = std::chrono::milliseconds(0);
    try {
        // Detached: a thread stuck in the kernel is not waited for, but by
        // the destructor, which must outlast it.
        std::thread([this, state, call = std::move(call)] {
            std::exception_ptr error;
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
            // Told under the lock, so the destructor cannot return before.
            const std::lock_guard done(mutex_);
            state->finished = true;
            state->error = error;
            underWay_ = false;
            overdue_ = false;
            finished_.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        underWay_ = false; // no thread could be made: as a disk that does not answer
        return false;
    }
    if (!waitUntil(lock, start, patience, [&state] { return state->finished; })) {
        overdue_ = true;
        return false;
    }
    if (state->error)
        std::rethrow_exception(state->error);
    return true;
}

bool DefaultsDiskThread::idleWithin(std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    return waitUntil(lock, Clock::now(), patience, [this] { return !underWay_; });
}

void DefaultsDiskThread::waitLonger(std::chrono::milliseconds more)
{
    const std::lock_guard lock(mutex_);
    longer_ += more;
    finished_.notify_all();
}

} // namespace zorv::platform
