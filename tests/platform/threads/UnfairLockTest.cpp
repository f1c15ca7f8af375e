/*
 * Checks that the lock excludes other threads both when taken by waiting and when only tried. It
 * is used through the standard guards, which call its lock, try_lock and unlock.
 */
#include "platform/threads/UnfairLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace zorv::platform;

TEST(UnfairLock, TryLockFailsWhileAnotherThreadHoldsIt)
{
    UnfairLock lock;
    std::atomic<bool> held {false}, release {false};
    std::thread holder([&] {
        std::lock_guard guard(lock);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    // Without this wait the try below could come before the holder has the lock, and succeed.
    while (!held)
        std::this_thread::yield();

    EXPECT_FALSE(lock.try_lock());
    std::unique_lock attempt(lock, std::try_to_lock);
    EXPECT_FALSE(attempt.owns_lock());

    // The holder leaves its loop and its guard unlocks; after the join the lock is certainly free,
    // so the next try must succeed.
    release = true;
    holder.join();
    std::unique_lock again(lock, std::try_to_lock);
    EXPECT_TRUE(again.owns_lock());
}

TEST(UnfairLock, GuardsSharedStateAcrossThreads)
{
    UnfairLock lock;
    long counter = 0;
    long tried = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            std::lock_guard guard(lock);
            ++counter;
        }
    };
    // The audio-thread pattern: only try, and skip when busy. A successful
    // try must exclude the others as a lock does, or increments get lost.
    auto trier = [&] {
        for (int i = 0; i < 20000; ++i) {
            std::unique_lock attempt(lock, std::try_to_lock);
            if (attempt.owns_lock()) {
                ++counter;
                ++tried;
            }
        }
    };
    std::thread a(work), b(work), c(trier);
    a.join();
    b.join();
    c.join();
    // The two workers add 20000 each, and the trier adds one for each try that succeeded. How many
    // do varies from run to run, so they are counted in `tried`, which only that thread changes.
    EXPECT_EQ(counter, 40000 + tried);
}
