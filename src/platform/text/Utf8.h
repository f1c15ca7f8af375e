#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::platform {

// The length of the well-formed UTF-8 sequence that starts at text[at]
// (1 for ASCII), or 0 when the bytes there are not one: a stray continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF or a
// sequence cut short by the end of the text.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void appendUtf8(std::string& out, char32_t code);

// Whether the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text);

// The text with every byte that starts no well-formed sequence replaced by
// U+FFFD, the replacement character: a name as it is shown, when the name
// itself (a file's, say) need not be UTF-8.
std::string replacingInvalidUtf8(std::string_view text);

} // namespace zorv::platform
