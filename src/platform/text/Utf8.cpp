/*
 * Checks, writes and repairs UTF-8. isUtf8 and replacingInvalidUtf8 both step through a text by
 * the length utf8SequenceLength returns, so they agree on what is well formed. On a 0 the first
 * gives up, while the second writes U+FFFD through appendUtf8 and goes on.
 */
#include "platform/text/Utf8.h"

namespace zorv::platform {

std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    // Past the end this reads 0, which is outside every continuation range, so a sequence cut
    // short fails the checks below.
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
    };
    if (at >= text.size())
        return 0;
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The range of the second byte; it excludes overlong forms, surrogates
    // and code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 80 is U+0800, the first code point that needs three bytes; ED 9F BF is U+D7FF, the
        // last before the surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte range.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF)
            return 0;
    return length;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC splits into 2, 02 and 2C, giving E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string replacingInvalidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            appendUtf8(out, U'\uFFFD');
            // Skips a single byte, so a good sequence right after a bad lead survives: E2 41
            // becomes U+FFFD and "A".
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

} // namespace zorv::platform
