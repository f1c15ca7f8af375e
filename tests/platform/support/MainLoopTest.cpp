// The wait for a condition that another thread makes hold, perhaps for a
// moment only.
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(MainLoop, AConditionSeenToHoldCountsThoughItStopsRightAfter)
{
    int asked = 0;
    // Holds when first asked only, as a file another thread replaces.
    EXPECT_TRUE(test::runMainLoopUntil([&] { return ++asked == 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(test::runMainLoopUntil([] { return false; }, 20));
}

} // namespace
} // namespace zorv
