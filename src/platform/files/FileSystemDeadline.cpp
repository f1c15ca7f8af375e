#include "platform/files/FileSystemDeadline.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace zorv::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Call {
    bool finished = false;
    std::exception_ptr error;
    // When its file system last answered it, or it started: written by its
    // own thread, read by the wait.
    std::atomic<Clock::rep> lastAnswer{Clock::now().time_since_epoch().count()};

    Clock::time_point silentSince() const { return Clock::time_point(Clock::duration(lastAnswer.load())); }
};

// The call this thread runs for finishedWithin, if any.
thread_local Call* runningCall = nullptr;

// The calls under way, by the file they are about. Never destroyed: a call
// stuck in the kernel may finish while the process ends, after the statics.
struct Calls {
    std::mutex mutex;
    std::condition_variable finished;
    std::set<std::string> underWay;
};

Calls& calls()
{
    static Calls* const all = new Calls;
    return *all;
}

} // namespace

bool finishedWithin(const std::filesystem::path& file, std::function<void()> call, std::chrono::milliseconds patience)
{
    Calls& all = calls();
    std::unique_lock lock(all.mutex);
    const std::string key = file.native();
    if (all.underWay.contains(key))
        return false;
    auto state = std::make_shared<Call>();
    all.underWay.insert(key);
    // Detached: a thread stuck in the kernel is not waited for, nor is the
    // process's end (which takes it along).
    std::thread worker;
    try {
        worker = std::thread([&all, key, state, call = std::move(call)] {
            runningCall = state.get();
            std::exception_ptr error;
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard done(all.mutex);
                state->finished = true;
                state->error = error;
                all.underWay.erase(key);
            }
            all.finished.notify_all();
        });
    } catch (...) {
        all.underWay.erase(key);
        throw;
    }
    worker.detach();
    // Each answer the call tells of moves the deadline on; the wait wakes
    // at the deadline it knew and looks again.
    while (!all.finished.wait_until(lock, state->silentSince() + patience, [&] { return state->finished; })) {
        if (Clock::now() >= state->silentSince() + patience)
            return false;
    }
    if (state->error)
        std::rethrow_exception(state->error);
    return true;
}

void fileSystemAnswered()
{
    if (runningCall)
        runningCall->lastAnswer.store(Clock::now().time_since_epoch().count());
}

TimelyStamp stampWithin(const std::filesystem::path& file, std::chrono::milliseconds patience)
{
    const auto answer = answerWithin<std::optional<FileStamp>>(file, [file] { return FileStamp::of(file); }, patience);
    return answer ? TimelyStamp{true, *answer} : TimelyStamp{};
}

} // namespace zorv::platform
