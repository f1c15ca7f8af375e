/*
 * Turns a stored value of any kind into text, an integer, a double or a bool. Each conversion
 * tries the kinds that it can convert and ends in a neutral answer (nothing, 0 or false), so an
 * unexpected kind is no error. Strings go to parsers that read only the start of the text and
 * ignore the rest. Nothing here keeps state or depends on the locale.
 */
#include "platform/defaults/DefaultsValue.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <limits>

namespace zorv::platform {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view skipSpaces(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return text.substr(i);
}

// A double converted toward zero without leaving the 64-bit range (a plain
// cast of an out-of-range double is undefined).
std::int64_t truncateSaturating(double value)
{
    // NaN compares false with both bounds below, so it would otherwise reach the cast, where it is
    // undefined.
    if (std::isnan(value))
        return 0;
    // INT64_MAX has no exact double, so the bound is 2^63 itself with >=. The largest double below
    // it, 2^63 - 1024, still fits the cast.
    if (value >= 9223372036854775808.0) // 2^63
        return kInt64Max;
    if (value <= -9223372036854775808.0)
        return kInt64Min;
    return static_cast<std::int64_t>(value);
}

// The decimal integer a text starts with, after spaces and an optional
// sign; 0 when there is none; saturating when it does not fit.
std::int64_t leadingInteger(std::string_view text)
{
    text = skipSpaces(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulate toward the sign so that INT64_MIN is reachable.
    std::int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c))
            break;
        const int digit = c - '0';
        if (negative) {
            // Tested before multiplying, since signed overflow is undefined. With value at
            // -922337203685477580, digit 8 gives that same limit and passes, reaching INT64_MIN
            // exactly; digit 9 gives -922337203685477579 and saturates.
            if (value < (kInt64Min + digit) / 10)
                return kInt64Min;
            value = value * 10 - digit;
        } else {
            if (value > (kInt64Max - digit) / 10)
                return kInt64Max;
            value = value * 10 + digit;
        }
    }
    return value;
}

bool leadingTextIsTrue(std::string_view text)
{
    text = skipSpaces(text);
    if (text.empty())
        return false;
    const char first = text[0];
    if (first == 'Y' || first == 'y' || first == 'T' || first == 't')
        return true;
    if (first == '+' || first == '-')
        text.remove_prefix(1);
    while (!text.empty() && text[0] == '0')
        text.remove_prefix(1);
    return !text.empty() && text[0] >= '1' && text[0] <= '9';
}

} // namespace

double leadingDecimal(std::string_view text)
{
    text = skipSpaces(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // from_chars would also take inf, nan and a minus of its own, reading --5 as 5. Asking for a
    // digit, or a point followed by one, keeps these out.
    const bool startsLikeANumber = !text.empty()
        && (isDigit(text[0]) || (text[0] == '.' && text.size() > 1 && isDigit(text[1])));
    if (!startsLikeANumber)
        return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: a negative exponent or a zero integer part makes
        // it tiny, anything else huge.
        const std::string_view matched(text.data(), static_cast<std::size_t>(end - text.data()));
        const auto e = matched.find_first_of("eE");
        const bool tiny = (e != std::string_view::npos && matched[e + 1] == '-')
            || matched.find_first_not_of('0') == matched.find_first_not_of("0123456789");
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

std::string shortestDoubleText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error is not checked.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<std::string> DefaultsValue::textValue() const
{
    if (const auto* text = get<std::string>())
        return *text;
    if (const auto* integer = get<std::int64_t>())
        return std::to_string(*integer);
    if (const auto* real = get<double>())
        return shortestDoubleText(*real);
    return std::nullopt;
}

// A text is cut at the first non-digit: 3.9 gives 3, and 1e3 gives 1 where doubleValue() gives
// 1000.
std::int64_t DefaultsValue::integerValue() const
{
    if (const auto* integer = get<std::int64_t>())
        return *integer;
    if (const auto* real = get<double>())
        return truncateSaturating(*real);
    if (const auto* flag = get<bool>())
        return *flag ? 1 : 0;
    if (const auto* text = get<std::string>())
        return leadingInteger(*text);
    return 0;
}

double DefaultsValue::doubleValue() const
{
    // Beyond 2^53 this may round: 9007199254740993 becomes 9007199254740992.
    if (const auto* integer = get<std::int64_t>())
        return static_cast<double>(*integer);
    if (const auto* real = get<double>())
        return *real;
    if (const auto* flag = get<bool>())
        return *flag ? 1.0 : 0.0;
    if (const auto* text = get<std::string>())
        return leadingDecimal(*text);
    return 0;
}

bool DefaultsValue::boolValue() const
{
    if (const auto* flag = get<bool>())
        return *flag;
    if (const auto* integer = get<std::int64_t>())
        return *integer != 0;
    if (const auto* real = get<double>())
        return *real != 0 && !std::isnan(*real);
    if (const auto* text = get<std::string>())
        return leadingTextIsTrue(*text);
    return false;
}

// A container uses up one level itself, even when empty: [] fails at 0, and [[1]] passes at 2 but
// not at 1. levels must not be negative, since only an exact 0 stops the descent.
bool DefaultsValue::nestedWithin(int levels) const
{
    const auto* items = get<Array>();
    const auto* members = get<Dictionary>();
    if (!items && !members)
        return true;
    // Stops descending at the limit.
    if (levels == 0)
        return false;
    if (items)
        return std::all_of(items->begin(), items->end(), [&](const auto& item) { return item.nestedWithin(levels - 1); });
    return std::all_of(
        members->begin(), members->end(), [&](const auto& member) { return member.second.nestedWithin(levels - 1); });
}

// The pointer leads into the caller's dictionary, so it must not be used once that member is
// erased.
const DefaultsValue* memberOf(const DefaultsValue::Dictionary& members, std::string_view name)
{
    const auto found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
}

} // namespace zorv::platform
