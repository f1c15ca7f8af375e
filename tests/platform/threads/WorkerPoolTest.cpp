// Waiting for a worker pool to fall idle: what the program's end relies on.

#include "platform/threads/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace zorv::platform;
using namespace std::chrono_literals;

namespace {

// A stop for a wait that never ends, not a measurement: far above what a
// wait that ends takes on a busy machine.
constexpr auto waitEndsWithin = 30s;

} // namespace

TEST(WorkerPool, WaitUntilIdleReturnsAtOnceWhenNothingWasSubmitted)
{
    WorkerPool pool(2);
    auto waited = std::async(std::launch::async, [&] { pool.waitUntilIdle(); });
    EXPECT_EQ(waited.wait_for(waitEndsWithin), std::future_status::ready);
}

TEST(WorkerPool, WaitUntilIdleWaitsForARunningJob)
{
    WorkerPool pool(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    pool.submit([&, released] {
        started = true;
        released.wait();
        finished = true;
    });
    while (!started)
        std::this_thread::yield();

    auto waited = std::async(std::launch::async, [&] { pool.waitUntilIdle(); });
    EXPECT_EQ(waited.wait_for(50ms), std::future_status::timeout) << "returned while the job still ran";
    release.set_value();
    ASSERT_EQ(waited.wait_for(waitEndsWithin), std::future_status::ready);
    EXPECT_TRUE(finished);
}

TEST(WorkerPool, WaitUntilIdleWaitsForQueuedJobsAndTheJobsTheySubmit)
{
    // One thread: the jobs queue up behind each other, and the last one
    // hands on a follow-up while the caller is already waiting.
    WorkerPool pool(1);
    std::atomic<int> done{0};
    std::atomic<bool> followUpDone{false};
    for (int i = 0; i < 5; ++i)
        pool.submit([&] {
            std::this_thread::sleep_for(2ms);
            ++done;
        });
    pool.submit([&] {
        std::this_thread::sleep_for(10ms);
        pool.submit([&] {
            std::this_thread::sleep_for(2ms);
            followUpDone = true;
        });
    });
    pool.waitUntilIdle();
    EXPECT_EQ(done, 5);
    EXPECT_TRUE(followUpDone);
}

TEST(WorkerPool, WhatAFinishedJobHeldIsReleasedBeforeThePoolCountsAsIdle)
{
    // A job's captures may reach the application when they are destroyed:
    // they must be gone by the time the waiter goes on.
    WorkerPool pool(2);
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    pool.submit([held = std::move(held)] { std::this_thread::sleep_for(5ms); });
    pool.waitUntilIdle();
    EXPECT_TRUE(watch.expired());
}
