// The thread that renders a stream on the test PulseAudio daemon (which
// scripts/test starts; skipped without it) runs with real-time scheduling
// where the system grants it, with the kernel's limit on real-time CPU time
// in place. The stream runs in a process of its own, which keeps that limit.
#include "platform/sound/PulseOutputSystem.h"

#include "support/InChildProcess.h"
#include "support/MainLoop.h"
#include "support/RealtimeCpuTimeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sched.h>
#include <thread>

using namespace zorv::platform;

namespace {

// Whether the kernel lets this process give a thread a real-time policy by
// itself (CAP_SYS_NICE or RLIMIT_RTPRIO), tried on a thread of its own.
bool realtimeGrantedDirectly()
{
    bool granted = false;
    std::thread([&granted] {
        sched_param param{};
        param.sched_priority = 1;
        granted = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    }).join();
    return granted;
}

} // namespace

TEST(PulseOutputStream, TheRenderThreadRunsWithRealTimeScheduling)
{
    if (!std::getenv("ZORV_TEST_PULSE_SERVER"))
        GTEST_SKIP() << "no test PulseAudio daemon (ZORV_TEST_PULSE_SERVER is not set)";
    if (!realtimeGrantedDirectly())
        GTEST_SKIP() << "this process may not take real-time scheduling itself (no CAP_SYS_NICE, RLIMIT_RTPRIO 0); "
                        "RealtimeKit, which would grant it, needs a system bus with the service";

    // As the program started, where its shell set no limit: the limit seen
    // below is then the render thread's.
    const bool unlimitedBefore = zorv::test::realtimeCpuTimeUnlimitedAtStart();
    if (unlimitedBefore) {
        ASSERT_TRUE(zorv::test::realtimeCpuTimeUnlimited()) << "an earlier test of this program left RLIMIT_RTTIME limited";
    }
    // The stream limits its process's real-time CPU time for good: a process of its own.
    zorv::test::inChildProcess([&] {
        // What the render thread finds its own scheduling to be, seen from the thread itself.
        std::atomic<int> policy{-1};
        std::atomic<int> priority{-1};
        AudioStreamRequest request;
        request.render = [&](float* out, std::size_t frames) {
            if (policy.load() < 0) {
                sched_param param{};
                sched_getparam(0, &param);
                priority = param.sched_priority;
                policy = sched_getscheduler(0);
            }
            std::fill_n(out, frames * 2, 0.0f);
        };
        request.onFailure = [] {};
        PulseOutputSystem system;
        auto stream = system.openStream(std::move(request));
        // A null sink that was idle may take up to two seconds to ask for audio.
        ASSERT_TRUE(zorv::test::runMainLoopUntil([&] { return policy.load() >= 0; }));
        const int base = policy.load() & ~SCHED_RESET_ON_FORK;
        EXPECT_TRUE(base == SCHED_FIFO || base == SCHED_RR) << "policy " << policy.load();
        EXPECT_GT(priority.load(), 0);
        // A program started from the editor does not inherit it.
        EXPECT_NE(policy.load() & SCHED_RESET_ON_FORK, 0) << "policy " << policy.load();
        // A render thread that spun would be stopped by the kernel.
        if (unlimitedBefore) {
            const auto limit = zorv::test::shownRealtimeCpuTimeLimit();
            ASSERT_TRUE(limit);
            EXPECT_NE(limit->hard, "unlimited");
        }
    });
}
