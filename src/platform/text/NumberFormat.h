#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::platform {

// printf-style formatting that always uses the C locale ("1.500", never
// "1,500"), whatever locale the process or the thread runs in.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The decimal digits in groups of three, "16,777,216", whatever the locale.
std::string groupedDigits(int64_t n);

// Locale-free parsing of a whole text; nothing when any character is left over.
std::optional<double> parseDouble(std::string_view text);
// An optional '+' or '-', then one or more ASCII digits, within 64 bits.
std::optional<int64_t> parseInt64(std::string_view text);

} // namespace zorv::platform
