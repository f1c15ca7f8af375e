#pragma once

// ID3 tags as taggers put them around a FLAC stream, written byte by byte.

#include "audio/codec/ByteString.h"

#include <cstddef>
#include <string_view>

namespace zorv::test {

// An ID3v2.4 tag with a body of `body` bytes of `fill`, as taggers put one in
// front of a stream, or after it with a footer.
inline ByteString id3v2Tag(size_t body, bool footer = false, uint8_t fill = 'x')
{
    const uint8_t size[4] = {uint8_t(body >> 21 & 0x7F), uint8_t(body >> 14 & 0x7F), uint8_t(body >> 7 & 0x7F),
        uint8_t(body & 0x7F)};
    ByteString tag{'I', 'D', '3', 4, 0, uint8_t(footer ? 0x10 : 0)};
    tag.insert(tag.end(), size, size + 4);
    tag.insert(tag.end(), body, fill);
    if (footer) {
        tag.insert(tag.end(), {'3', 'D', 'I', 4, 0, 0x10});
        tag.insert(tag.end(), size, size + 4);
    }
    return tag;
}

// An ID3v1 tag: "TAG" and 125 bytes of fields, the title first.
inline ByteString id3v1Tag(std::string_view title = "title")
{
    ByteString tag{'T', 'A', 'G'};
    tag.insert(tag.end(), title.begin(), title.end());
    tag.resize(128, 0);
    return tag;
}

} // namespace zorv::test
