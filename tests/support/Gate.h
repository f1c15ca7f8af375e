#pragma once

// A call that waits at its gate until opened, for tests of waits on calls
// that do not answer. Shared with the call (make_shared), which may outlive
// the test's wait.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zorv::test {

struct Gate {
    void pass()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void openIt()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    // Opens the gate once told, or after `limit` at most: a call a test
    // gives up on still ends.
    std::thread openOnceToldOrAfter(std::chrono::milliseconds limit)
    {
        return std::thread([this, limit] {
            std::unique_lock lock(mutex);
            opened.wait_for(lock, limit, [this] { return told; });
            open = true;
            opened.notify_all();
        });
    }
    void tell()
    {
        {
            const std::lock_guard lock(mutex);
            told = true;
        }
        opened.notify_all();
    }

    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    bool told = false;
};

} // namespace zorv::test
