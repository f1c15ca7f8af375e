/*
 * Turns numbers into text and text into numbers without regard to the locale in force. formatC
 * does so by holding the calling thread in the C locale while vsnprintf runs; the other functions
 * rest on integer std::to_string and std::from_chars, which don't consult the locale. Both parsers
 * accept a text only when from_chars stops exactly at its end.
 */
#include "platform/text/NumberFormat.h"

#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace zorv::platform {

namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// Switches the calling thread to the C locale for its lifetime.
class ScopedCLocale {
public:
    ScopedCLocale()
        : previous_(uselocale(cLocale()))
    {
    }
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

} // namespace

std::string formatC(const char* format, ...)
{
    ScopedCLocale c;
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    // n leaves out the terminating null: 127 characters fit in small, 128 need the second pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, n);
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        out.assign(big.data(), n);
    }
    va_end(again);
    return out;
}

std::string groupedDigits(int64_t n)
{
    std::string digits = std::to_string(n);
    const int64_t first = digits[0] == '-' ? 1 : 0;
    // Works from the right, so an insertion never shifts the positions still to come. "-1234567"
    // gets commas at 5 and then 2, giving "-1,234,567"; for "-123" at equals first, so no comma
    // follows the sign.
    for (int64_t at = int64_t(digits.size()) - 3; at > first; at -= 3)
        digits.insert(size_t(at), ",");
    return digits;
}

std::optional<double> parseDouble(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const char* begin = text.data();
    if (begin != end && *begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

std::optional<int64_t> parseInt64(std::string_view text)
{
    // from_chars takes a '-' but no '+'; the sign must be followed by a digit.
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const char* digits = begin;
    if (digits != end && (*digits == '+' || *digits == '-'))
        ++digits;
    if (digits == end || *digits < '0' || *digits > '9')
        return std::nullopt;
    // A '-' stays for from_chars, which can then reach the lowest int64_t, whose magnitude alone
    // would overflow.
    if (*begin == '+')
        ++begin;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace zorv::platform
