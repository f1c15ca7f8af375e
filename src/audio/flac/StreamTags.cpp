#include "audio/flac/StreamTags.h"

#include <algorithm>
#include <cstring>

namespace zorv::AudioFileCodec::detail {

namespace {

constexpr size_t headerSize = 10; // and the footer's
constexpr size_t id3v1Size = 128;
constexpr size_t apeFooterSize = 32; // and the header's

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

uint32_t littleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The length of an ID3v2 tag with a footer ending at `end`, its header that
// far before giving the same size; 0 when none ends there.
size_t id3v2LengthBefore(std::span<const uint8_t> data, size_t from, size_t end)
{
    if (end - from < 2 * headerSize)
        return 0;
    const std::optional<size_t> size = tagSize(data, end - headerSize, "3DI");
    if (!size || *size > end - from - 2 * headerSize)
        return 0;
    const size_t start = end - 2 * headerSize - *size;
    return tagSize(data, start, "ID3") == size && hasFooter(data, start) ? end - start : 0;
}

// The length of an APEv2 (or APEv1) tag ending at `end` with its footer:
// "APETAGEX", version 1000 or 2000, the size of its items and footer, and,
// when its flags say it has one, a header of the same kind before its items.
// 0 when none ends there.
size_t apeLengthBefore(std::span<const uint8_t> data, size_t from, size_t end)
{
    if (end - from < apeFooterSize)
        return 0;
    const uint8_t* footer = data.data() + end - apeFooterSize;
    const uint32_t version = littleEndian32(footer + 8);
    if (std::memcmp(footer, "APETAGEX", 8) != 0 || (version != 1000 && version != 2000))
        return 0;
    const size_t size = littleEndian32(footer + 12);
    const bool withHeader = version == 2000 && (littleEndian32(footer + 20) & 0x80000000u);
    const size_t length = size + (withHeader ? apeFooterSize : 0);
    if (size < apeFooterSize || length > end - from)
        return 0;
    if (withHeader && std::memcmp(data.data() + end - length, "APETAGEX", 8) != 0)
        return 0;
    return length;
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

size_t trailingTagsStart(std::span<const uint8_t> data, size_t from)
{
    size_t end = data.size();
    if (from > end)
        return end;
    if (end - from >= id3v1Size && std::memcmp(data.data() + end - id3v1Size, "TAG", 3) == 0)
        end -= id3v1Size;
    // Each tag before the ID3v1 tag is found by its footer; every one it
    // takes makes the end earlier, so the search ends.
    while (true) {
        const size_t length = std::max(id3v2LengthBefore(data, from, end), apeLengthBefore(data, from, end));
        if (length == 0)
            return end;
        end -= length;
    }
}

} // namespace zorv::AudioFileCodec::detail
