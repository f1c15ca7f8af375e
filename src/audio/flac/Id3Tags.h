#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The ID3 tags taggers put around a FLAC stream: ID3v2 tags in front of it,
// and after its audio an ID3v2 tag (which there ends with a footer), a
// 128-byte ID3v1 tag, or both in that order.
namespace zorv::AudioFileCodec::detail {

// The bytes of the ID3v2 tags at the start of the data, one after another;
// 0 when it starts with none. Nothing when a tag's header is damaged or its
// size runs past the end of the data.
std::optional<size_t> leadingID3Length(std::span<const uint8_t> data);

// Where the ID3 tags at the end of the data begin, looking no earlier than
// `from`; the data's size when it ends with none.
size_t trailingID3Start(std::span<const uint8_t> data, size_t from);

} // namespace zorv::AudioFileCodec::detail
