/*
 * Checks number formatting and parsing against fixed texts, mostly as tables of input and expected
 * result. Formatting has to keep the decimal point under a locale that writes a comma. Parsing
 * answers an empty optional unless the whole text is a number, so failure cannot be confused with
 * a parsed zero.
 */
#include "platform/text/NumberFormat.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

using namespace zorv::platform;

TEST(NumberFormat, FormatsWithAPointUnderACommaLocale)
{
    // Stays alive to the end of the test, so both calls below run under it.
    const zorv::test::CommaLocale comma;
    ZORV_REQUIRE_COMMA_LOCALE(comma);
    EXPECT_EQ(formatC("%.3f s", 1.5), "1.500 s");
    EXPECT_EQ(formatC("%d:%02d.%03d", 1, 1, 500), "1:01.500");
}

// A comma before every group of three digits from the right, and none in
// front of the first digit or after the sign.
TEST(NumberFormat, GroupsDigitsInThrees)
{
    // The negative cases show that the sign is not counted as a digit: -123 has four characters
    // but gets no comma, and -123456 gets one, not a second after the sign.
    const std::pair<int64_t, const char*> cases[] = {{0, "0"}, {7, "7"}, {123, "123"}, {1234, "1,234"},
        {123456, "123,456"}, {1234567, "1,234,567"}, {-123, "-123"}, {-123456, "-123,456"},
        {-1234, "-1,234"}, {INT64_MAX, "9,223,372,036,854,775,807"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(groupedDigits(n), text) << n;
}

TEST(NumberFormat, FormatsLongTexts)
{
    // Far longer than the other results, so a fixed short buffer would cut it: all 300 characters
    // and the "!" must come back.
    const std::string long_(300, 'x');
    EXPECT_EQ(formatC("%s!", long_.c_str()), long_ + "!");
}

TEST(NumberFormat, ParsesIntegersStrictly)
{
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    };
    // The limits are not symmetric: 9223372036854775808 is one too many as a positive number, but
    // with a minus sign it is exactly INT64_MIN and parses.
    const Case cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-15", -15},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"3.0", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseInt64(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberFormat, ParsesDoublesWhole)
{
    EXPECT_EQ(parseDouble("-1.25"), -1.25);
    EXPECT_EQ(parseDouble("+3"), 3.0);
    EXPECT_EQ(parseDouble("1e3"), 1000.0);
    // The comma ends the number, and what is left over makes the whole text invalid; it must not
    // come back as 1.
    EXPECT_EQ(parseDouble("1,5"), std::nullopt);
    EXPECT_EQ(parseDouble("1.5x"), std::nullopt);
    EXPECT_EQ(parseDouble(""), std::nullopt);
}
