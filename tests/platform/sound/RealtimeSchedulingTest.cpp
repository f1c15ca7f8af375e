// Real-time scheduling taken by the process itself: the kernel's watchdog on
// real-time CPU time (RLIMIT_RTTIME) is in place before a thread becomes
// real-time, as on the RealtimeKit path, and a lower limit is never raised.
// The limits are read back from /proc/self/limits. A limit once set stays for
// the rest of the test program: the tests skip when an earlier one left it.
#include "platform/sound/RealtimeCpuTime.h"
#include "platform/sound/RealtimeScheduling.h"

#include "support/RealtimeCpuTimeLimit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorv {
namespace {

using test::shownRealtimeCpuTimeLimit;

TEST(RealtimeScheduling, TheCpuTimeLimitHoldsWhenThePolicyIsTaken)
{
    if (!test::realtimeCpuTimeUnlimited())
        GTEST_SKIP() << "RLIMIT_RTTIME was limited before the test";
    ASSERT_EQ(shownRealtimeCpuTimeLimit()->hard, "unlimited");

    std::optional<test::ShownRealtimeCpuTimeLimit> whenTaken;
    const bool taken = platform::takeRealtimeDirectly([&] {
        whenTaken = shownRealtimeCpuTimeLimit();
        return true;
    });
    EXPECT_TRUE(taken);
    ASSERT_TRUE(whenTaken) << "the policy was not taken";
    EXPECT_NE(whenTaken->soft, "unlimited");
    EXPECT_NE(whenTaken->hard, "unlimited");
}

TEST(RealtimeScheduling, TheCpuTimeLimitIsLoweredNeverRaised)
{
    if (!test::realtimeCpuTimeUnlimited())
        GTEST_SKIP() << "RLIMIT_RTTIME was limited before the test";
    // Each case starts from a hard limit at or below the one the case before
    // left, as only a process with CAP_SYS_RESOURCE may raise a hard limit
    // (unlimited: the test above).
    struct Case {
        const char* name;
        rlimit before;
        std::string soft;
        std::string hard;
    };
    const Case cases[] = {
        {"a higher hard limit", {900000, 900000}, "150000", "150000"},
        {"the same hard limit", {80000, 150000}, "80000", "150000"},
        {"a lower hard limit", {50000, 100000}, "50000", "100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setrlimit(RLIMIT_RTTIME, &c.before), 0);
        EXPECT_TRUE(platform::limitRealtimeCpuTime(150000));
        const auto shown = shownRealtimeCpuTimeLimit();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->soft, c.soft);
        EXPECT_EQ(shown->hard, c.hard);
    }
}

} // namespace
} // namespace zorv
