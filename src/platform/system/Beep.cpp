/*
 * Counts each beep and hands it to a replaceable sink, silent until one is set. The count is
 * atomic; the sink pointer is guarded by a mutex.
 */
#include "platform/system/Beep.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace zorv::platform {

namespace {

struct BeepState {
    std::mutex mutex;
    std::shared_ptr<const BeepSink> sink; // null: the default, silent
    std::atomic<std::uint64_t> count {0};
};

BeepState& state()
{
    static BeepState instance;
    return instance;
}

} // namespace

void beep()
{
    state().count.fetch_add(1, std::memory_order_relaxed);
    // This copy lets the sink run outside the lock, so it may call setBeepSink itself, and a
    // replacement on another thread cannot destroy it mid-call.
    std::shared_ptr<const BeepSink> sink;
    {
        std::lock_guard lock(state().mutex);
        sink = state().sink;
    }
    if (sink)
        (*sink)();
}

std::uint64_t beepCount()
{
    return state().count.load(std::memory_order_relaxed);
}

BeepSink setBeepSink(BeepSink sink)
{
    auto next = sink ? std::make_shared<const BeepSink>(std::move(sink)) : nullptr;
    std::shared_ptr<const BeepSink> previous;
    {
        std::lock_guard lock(state().mutex);
        previous = std::exchange(state().sink, std::move(next));
    }
    return previous ? *previous : BeepSink();
}

} // namespace zorv::platform
