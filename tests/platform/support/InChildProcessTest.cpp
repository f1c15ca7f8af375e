// Code a test runs in a child process can neither hang the run nor be
// forked into a deadlock: a child that never ends is killed and reported,
// after what it holds is freed, and no child is forked beside other
// threads.
#include "support/InChildProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace zorv {
namespace {

TEST(InChildProcess, AChildThatNeverEndsIsKilledAndReportedAfterItsHoldIsFreed)
{
    bool freed = false;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NONFATAL_FAILURE(
        test::inChildProcess([] { ::pause(); }, std::chrono::seconds(1), [&] { freed = true; }),
        "still running after 1 s");
    EXPECT_TRUE(freed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(InChildProcess, AChildsFailuresComeBackAsTheTestsOwn)
{
    EXPECT_NONFATAL_FAILURE(test::inChildProcess([] { ADD_FAILURE() << "found in the child"; }), "found in the child");
    EXPECT_NONFATAL_FAILURE(test::inChildProcess([] { ::_exit(3); }), "ended with status");
}

TEST(InChildProcess, IsNotForkedBesideAnotherThread)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread other([&] {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return done; });
    });
    EXPECT_FATAL_FAILURE(test::inChildProcess([] {}), "beside other threads");
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_all();
    other.join();
}

} // namespace
} // namespace zorv
