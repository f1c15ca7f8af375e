#include "platform/threads/Dispatch.h"

#include "support/Gate.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace zorv;
using namespace zorv::platform;

TEST(Dispatch, OnMainFromAWorkerRunsOnTheMainThreadInOrder)
{
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            onMain([&, i] {
                allOnMain = allOnMain && isMainThread();
                order.push_back(i);
            });
    });
    worker.join();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(isMainThread());
}

TEST(Dispatch, AfterWaitsAtLeastItsDelay)
{
    const auto start = std::chrono::steady_clock::now();
    bool fired = false;
    after(0.05, [&] { fired = true; });
    EXPECT_FALSE(fired);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return fired; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

TEST(Dispatch, RepeatingTimerRepeatsUntilStopped)
{
    RepeatingTimer timer;
    int ticks = 0;
    timer.start(0.005, [&] {
        if (++ticks == 3)
            timer.stop();
    });
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !timer.isActive(); }));
    // Five more of its periods: a timer still running would have ticked on.
    ASSERT_TRUE(test::runMainLoopForTicks(5, 5));
    EXPECT_EQ(ticks, 3);
}

TEST(Dispatch, RunInBackgroundLeavesTheMainThread)
{
    std::atomic<int> state{0};
    runInBackground([&] { state = isMainThread() ? 1 : 2; });
    ASSERT_TRUE(test::runMainLoopUntil([&] { return state != 0; }));
    EXPECT_EQ(state, 2);
}

// Work that may wait on a disk takes none of the pool's workers: with more
// of it held than the pool has workers (files of a stick that stopped), the
// pool's work runs, and the wait for background work knows the held work
// is still running until it ends.
TEST(Dispatch, WorkHeldByADiskLeavesThePoolsWorkersFree)
{
    const auto gate = std::make_shared<test::Gate>();
    const auto started = std::make_shared<std::atomic<int>>(0);
    const int held = activeProcessorCount() + 4;
    for (int i = 0; i < held; ++i)
        runWaitingOnADisk([gate, started] {
            ++*started;
            gate->pass();
        });
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    runInBackground([ran] { *ran = true; });

    const bool poolWorked = test::runMainLoopUntil([&] { return ran->load(); });
    const bool allStarted = test::runMainLoopUntil([&] { return started->load() == held; });
    const int startedWhileHeld = started->load();
    const bool idleWhileHeld = waitForBackgroundWork(std::chrono::milliseconds(0));
    gate->openIt();
    waitForBackgroundWork();

    EXPECT_TRUE(poolWorked) << "the pool's work waited behind work a disk held";
    EXPECT_TRUE(allStarted) << startedWhileHeld << " of " << held << " started";
    EXPECT_FALSE(idleWhileHeld) << "the wait for background work passed over the held work";
    EXPECT_EQ(started->load(), held);
}

TEST(Dispatch, ConcurrentPerformCallsEveryIndexOnceAndWaits)
{
    for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
        std::vector<std::atomic<int>> hits(count);
        concurrentPerform(count, [&](std::size_t i) { hits[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(hits[i].load(), 1) << "count " << count << " index " << i;
    }
}

TEST(Dispatch, ConcurrentPerformNestedInsideWorkersDoesNotDeadlock)
{
    const std::size_t outer = activeProcessorCount() * 2;
    std::vector<std::atomic<int>> sums(outer);
    concurrentPerform(outer, [&](std::size_t i) {
        concurrentPerform(50, [&](std::size_t) { sums[i].fetch_add(1); });
    });
    for (auto& s : sums)
        EXPECT_EQ(s.load(), 50);
}

TEST(Dispatch, ConcurrentPerformUsesMoreThanOneThread)
{
    if (activeProcessorCount() < 2)
        GTEST_SKIP() << "one core";
    std::mutex m;
    std::set<std::thread::id> threads;
    concurrentPerform(64, [&](std::size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u);
}

// Background work can finish while the process ends, after main's
// application object is gone: its hand-back to the main thread is dropped
// (nothing would run it) instead of failing on the missing application.
TEST(DispatchDeathTest, WorkHandedBackAfterTheApplicationIsGoneIsDropped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static_cast<QApplication*>(QCoreApplication::instance())->~QApplication();
            std::thread worker([] { onMain([] {}); });
            worker.join();
            std::_Exit(7);
        },
        testing::ExitedWithCode(7), "");
}
