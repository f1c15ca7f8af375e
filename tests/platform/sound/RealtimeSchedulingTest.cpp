// Real-time scheduling taken by the process itself: the kernel's watchdog on
// real-time CPU time (RLIMIT_RTTIME) is in place before a thread becomes
// real-time, as on the RealtimeKit path, and a lower limit is never raised.
// The limits are read back from /proc/self/limits. A limit once set stays for
// the rest of a process and passes to the processes it starts, so each test
// sets it in a process of its own, from the limit the test program started
// with.
#include "platform/sound/RealtimeCpuTime.h"
#include "platform/sound/RealtimeScheduling.h"

#include "support/InChildProcess.h"
#include "support/RealtimeCpuTimeLimit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorv {
namespace {

using test::shownRealtimeCpuTimeLimit;

// Starts from no limit, as a process does unless its shell set one.
class RealtimeScheduling : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::realtimeCpuTimeUnlimitedAtStart())
            GTEST_SKIP() << "RLIMIT_RTTIME was limited before the test program started";
        const auto shown = shownRealtimeCpuTimeLimit();
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->hard, "unlimited") << "an earlier test of this program left RLIMIT_RTTIME limited";
    }
};

TEST_F(RealtimeScheduling, TheCpuTimeLimitHoldsWhenThePolicyIsTaken)
{
    test::inChildProcess([] {
        std::optional<test::ShownRealtimeCpuTimeLimit> whenTaken;
        const bool taken = platform::takeRealtimeDirectly([&] {
            whenTaken = shownRealtimeCpuTimeLimit();
            return true;
        });
        EXPECT_TRUE(taken);
        ASSERT_TRUE(whenTaken) << "the policy was not taken";
        EXPECT_NE(whenTaken->soft, "unlimited");
        EXPECT_NE(whenTaken->hard, "unlimited");
    });
}

TEST_F(RealtimeScheduling, TheCpuTimeLimitIsLoweredNeverRaised)
{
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
    test::inChildProcess([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(setrlimit(RLIMIT_RTTIME, &c.before), 0);
            EXPECT_TRUE(platform::limitRealtimeCpuTime(150000));
            const auto shown = shownRealtimeCpuTimeLimit();
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->soft, c.soft);
            EXPECT_EQ(shown->hard, c.hard);
        }
    });
}

} // namespace
} // namespace zorv
