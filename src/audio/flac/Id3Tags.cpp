#include "audio/flac/Id3Tags.h"

#include <cstring>

namespace zorv::AudioFileCodec::detail {

namespace {

constexpr size_t headerSize = 10; // and the footer's
constexpr size_t id3v1Size = 128;

// The size field of an ID3v2 header or footer at `at` ("ID3" or "3DI"):
// version and revision below 0xFF, four "sync-safe" bytes of 7 bits each.
std::optional<size_t> tagSize(std::span<const uint8_t> data, size_t at, const char* marker)
{
    if (data.size() < headerSize || at > data.size() - headerSize || std::memcmp(data.data() + at, marker, 3) != 0)
        return std::nullopt;
    if (data[at + 3] == 0xFF || data[at + 4] == 0xFF)
        return std::nullopt;
    size_t size = 0;
    for (size_t i = at + 6; i < at + 10; ++i) {
        if (data[i] & 0x80)
            return std::nullopt;
        size = size << 7 | data[i];
    }
    return size;
}

bool hasFooter(std::span<const uint8_t> data, size_t headerAt)
{
    return data[headerAt + 5] & 0x10;
}

} // namespace

std::optional<size_t> leadingID3Length(std::span<const uint8_t> data)
{
    size_t at = 0;
    while (data.size() - at >= 3 && std::memcmp(data.data() + at, "ID3", 3) == 0) {
        const std::optional<size_t> size = tagSize(data, at, "ID3");
        if (!size)
            return std::nullopt;
        const size_t length = headerSize + *size + (hasFooter(data, at) ? headerSize : 0);
        if (length > data.size() - at)
            return std::nullopt;
        at += length;
    }
    return at;
}

size_t trailingID3Start(std::span<const uint8_t> data, size_t from)
{
    size_t end = data.size();
    if (from > end)
        return end;
    if (end - from >= id3v1Size && std::memcmp(data.data() + end - id3v1Size, "TAG", 3) == 0)
        end -= id3v1Size;
    // An appended ID3v2 tag is found by its footer, and taken only when its
    // header, that far before, gives the same size.
    if (end - from >= 2 * headerSize) {
        const std::optional<size_t> size = tagSize(data, end - headerSize, "3DI");
        if (size && *size <= end - from - 2 * headerSize) {
            const size_t start = end - 2 * headerSize - *size;
            if (tagSize(data, start, "ID3") == size && hasFooter(data, start))
                end = start;
        }
    }
    return end;
}

} // namespace zorv::AudioFileCodec::detail
