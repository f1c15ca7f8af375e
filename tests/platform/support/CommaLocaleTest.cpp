// The tests' comma-locale skip is one statement: as the body of an `if`, an
// `else` after it belongs to that `if`, and text streamed onto it compiles.
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a CommaLocale that found a comma locale.
struct FoundLocale {
    bool active() const { return true; }
};

TEST(CommaLocaleSkip, AnElseAfterTheSkipBelongsToTheIfAroundIt)
{
    int branch = 0;
    if (branch != 0)
        ZORV_REQUIRE_COMMA_LOCALE(FoundLocale{}) << " (never reached)";
    else
        branch = 2;
    EXPECT_EQ(branch, 2);

    if (branch == 2)
        ZORV_REQUIRE_COMMA_LOCALE(FoundLocale{}) << " (a locale was found: no skip)";
    else
        branch = 3;
    EXPECT_EQ(branch, 2);
}

} // namespace
