#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// FLAC frames told from the bytes around them without decoding them.
namespace zorv::AudioFileCodec::detail {

// The length of the FLAC frame header the bytes start with, its CRC-8
// included: a sync code, no reserved code, a coded frame number of the
// length its first byte gives, and a CRC-8 that holds. Nothing when they
// start with no such header.
std::optional<size_t> frameHeaderLength(std::span<const uint8_t> bytes);

// Whether the audio ends with a whole frame: one that starts at most
// `lookBack` bytes before the end with a frame header, and whose CRC-16
// holds from there to the end. One pass back over those bytes, whatever
// they hold. Never when the audio ends with a zero byte: a frame's CRC-16
// holds with zeros after it as well, so only decoding tells where it ends.
bool endsWithFrame(std::span<const uint8_t> audio, size_t lookBack);

} // namespace zorv::AudioFileCodec::detail
