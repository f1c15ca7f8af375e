#include "platform/defaults/DefaultsClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>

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
    while (time > seen && !latest.compare_exchange_weak(seen, time)) {
    }
}

// Each time seen ahead of the clock, and the time it counts as. Kept for the
// process, so a time read again (the file is read at every write) counts as
// the same moment: a change made here after it was first seen stays newer.
std::mutex aheadMutex;
std::map<std::int64_t, std::int64_t> ahead;

} // namespace

std::int64_t now()
{
    const std::int64_t time = clock();
    std::int64_t seen = latest.load();
    for (;;) {
        const std::int64_t next
            = seen == std::numeric_limits<std::int64_t>::max() ? seen : std::max(time, seen + 1);
        if (latest.compare_exchange_weak(seen, next))
            return next;
    }
}

std::int64_t seen(std::int64_t stored)
{
    std::lock_guard lock(aheadMutex);
    if (const auto found = ahead.find(stored); found != ahead.end())
        return found->second;
    if (stored <= clock()) {
        observe(stored);
        return stored;
    }
    return ahead.emplace(stored, now()).first->second;
}

} // namespace zorv::platform::DefaultsClock
