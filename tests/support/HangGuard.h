#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace zorv::test {

// Ends the test program with a message when the code it guards has not come
// back long after it should have: a test of code that once waited forever
// fails instead of hanging. A stop for a hung test, not a measurement: the
// limit is far above any time the code may take.
class HangGuard {
public:
    // For code whose every wait ends at a deadline of its own of a few
    // seconds (a sound server that never answers): a handful of such waits
    // is over well within this even on a busy machine, so a test of them
    // that has not come back by then has hung, and fails sooner than at
    // the general limit.
    static constexpr std::chrono::seconds fewDeadlinesLimit{30};


    // atLimit, where given, runs just before the program ends: it frees
    // what the hung code holds that would outlive the program (a mounted
    // file system, say).
    explicit HangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(60),
                       std::function<void()> atLimit = {})
        : watcher_([this, what = std::move(what), limit, atLimit = std::move(atLimit)] {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "%s: still waiting after %lld s\n", what.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                if (atLimit)
                    atLimit();
                ::_exit(1);
            }
        })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;
};

} // namespace zorv::test
