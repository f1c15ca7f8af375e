/*
 * Gives out change times that keep rising within the process: now() and seen() share one atomic,
 * which each of them only moves forward.
 */
#include "platform/defaults/DefaultsClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

namespace zorv::platform::DefaultsClock {

namespace {

// The latest time answered or seen.
std::atomic<std::int64_t> latest {0};

std::int64_t clock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void observe(std::int64_t time)
{
    std::int64_t seen = latest.load();
    // A failed exchange reloads seen, so the loop also ends once another thread has stored a later
    // time.
    while (time > seen && !latest.compare_exchange_weak(seen, time)) {
    }
}

} // namespace

std::int64_t now()
{
    const std::int64_t time = clock();
    std::int64_t seen = latest.load();
    for (;;) {
        // With the clock at 50 and latest at 70 this gives 71; at the maximum, adding 1 would
        // overflow.
        const std::int64_t next
            = seen == std::numeric_limits<std::int64_t>::max() ? seen : std::max(time, seen + 1);
        if (latest.compare_exchange_weak(seen, next))
            return next;
    }
}

std::int64_t seen(std::int64_t stored)
{
    if (stored > clock())
        return kAhead;
    observe(stored);
    return stored;
}

} // namespace zorv::platform::DefaultsClock
