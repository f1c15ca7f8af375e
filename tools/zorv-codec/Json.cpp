#include "Json.h"

#include "platform/text/Utf8.h"

#include <charconv>
#include <cstdio>

namespace zorv::tool {

namespace {

// Quoted, with quotes, backslashes, control characters and DEL escaped;
// bytes from 0x80 up go in as they are when keepHighBytes says so, else
// each is escaped as \u00XX.
std::string quoted(std::string_view text, bool keepHighBytes)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if ((byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && keepHighBytes)) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        }
    }
    return out + "\"";
}

} // namespace

std::string jsonString(std::string_view text)
{
    return quoted(text, false);
}

std::string jsonText(std::string_view text)
{
    return quoted(platform::replacingInvalidUtf8(text), true);
}

std::string jsonNumber(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace zorv::tool
