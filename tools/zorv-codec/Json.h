#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::tool {

// A JSON string literal. Printable ASCII stays as it is; every other byte is
// written as \u00XX, so chunk identifiers that are not text still give valid
// JSON.
std::string jsonString(std::string_view text);

// A JSON string literal of text meant for reading, such as a message that
// names a file: its characters are written as UTF-8, and a byte that is no
// part of a UTF-8 character (a file name need not be UTF-8) as U+FFFD, the
// replacement character, as the editor shows such a name. Quotes,
// backslashes and control characters are escaped as in jsonString.
std::string jsonText(std::string_view text);

// The shortest decimal form that reads back as the same double.
std::string jsonNumber(double value);

} // namespace zorv::tool
