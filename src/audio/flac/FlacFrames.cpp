#include "audio/flac/FlacFrames.h"

#include "audio/flac/FlacChecksums.h"

#include <algorithm>

namespace zorv::AudioFileCodec::detail {

namespace {

// The bytes of the frame number coded as FLAC's extended UTF-8 (one to
// seven bytes); nothing for a first byte no such coding starts with.
std::optional<size_t> codedNumberLength(uint8_t first)
{
    if (first < 0x80)
        return 1;
    for (size_t length = 2; length <= 7; ++length) {
        const unsigned ones = 0xFFu << (8 - length) & 0xFF; // `length` leading ones
        const unsigned mask = 0xFFu << (7 - length) & 0xFF; // and the zero after them
        if ((first & mask) == ones)
            return length;
    }
    return std::nullopt;
}

} // namespace

std::optional<size_t> frameHeaderLength(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 6 || bytes[0] != 0xFF || (bytes[1] & 0xFE) != 0xF8)
        return std::nullopt;
    const unsigned blockSizeCode = bytes[2] >> 4;
    const unsigned rateCode = bytes[2] & 0x0F;
    const unsigned channelCode = bytes[3] >> 4;
    const unsigned sizeCode = bytes[3] >> 1 & 0x07;
    if (blockSizeCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (bytes[3] & 1))
        return std::nullopt;
    const std::optional<size_t> number = codedNumberLength(bytes[4]);
    if (!number)
        return std::nullopt;
    size_t length = 4 + *number;
    for (size_t i = 5; i < std::min(length, bytes.size()); ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return std::nullopt;
    }
    length += blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0;
    length += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    if (length >= bytes.size() || crc8(bytes.first(length)) != bytes[length])
        return std::nullopt;
    return length + 1;
}

bool endsWithFrame(std::span<const uint8_t> audio, size_t lookBack)
{
    // A CRC-16 that holds still holds with zero bytes after it: data that
    // ends with a zero byte does not tell where its last frame ends.
    if (!audio.empty() && audio.back() == 0)
        return false;
    // The register run back from the end: 0 at an offset from which the
    // CRC-16 of the rest holds. A frame also needs a subframe and its
    // CRC-16 after its header.
    const size_t lowest = audio.size() - std::min(lookBack, audio.size());
    uint16_t back = 0;
    for (size_t at = audio.size(); at > lowest;) {
        --at;
        back = crc16Before(back, audio[at]);
        if (back == 0 && audio[at] == 0xFF) {
            const std::optional<size_t> header = frameHeaderLength(audio.subspan(at));
            if (header && *header + 2 < audio.size() - at)
                return true;
        }
    }
    return false;
}

} // namespace zorv::AudioFileCodec::detail
