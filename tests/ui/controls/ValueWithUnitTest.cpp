/*
 * Pins two number-to-text helpers: a formatter built from a suffix writes the decimal number with
 * that suffix straight after it, so the suffix brings its own space, while offset text puts a plus
 * before positive values and not before zero.
 */
#include "ui/controls/ValueWithUnit.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorv::ui {
namespace {

TEST(ValueWithUnit, DecimalValueThenTheSuffix)
{
    struct Case {
        int64_t value;
        const char* suffix;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {-30, " dB", "-30 dB"}, {0, " %", "0 %"},          {5, " ms", "5 ms"},
        {250, " smp", "250 smp"}, {12345, " pt", "12345 pt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueWithUnitFormat(QString::fromLatin1(c.suffix))(c.value), QString::fromLatin1(c.expected));
}

TEST(ValueWithUnit, OffsetShowsItsSignExceptAtZero)
{
    EXPECT_EQ(offsetText(0), QStringLiteral("0 smp"));
    EXPECT_EQ(offsetText(10), QStringLiteral("+10 smp"));
    EXPECT_EQ(offsetText(-10), QStringLiteral("-10 smp"));
}

} // namespace
} // namespace zorv::ui
