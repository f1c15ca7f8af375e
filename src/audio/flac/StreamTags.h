#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The tags taggers put around a FLAC stream: ID3v2 tags in front of it, and
// after its audio ID3v2 tags (which there end with a footer) and APEv2 tags,
// then a 128-byte ID3v1 tag, each where there is one.
namespace zorv::AudioFileCodec::detail {

// The bytes of the ID3v2 tags at the start of the data, one after another;
// 0 when it starts with none. Nothing when a tag's header is damaged or its
// size runs past the end of the data.
std::optional<size_t> leadingID3Length(std::span<const uint8_t> data);

// Where the tags at the end of the data begin, looking no earlier than
// `from`; the data's size when it ends with none.
size_t trailingTagsStart(std::span<const uint8_t> data, size_t from);

} // namespace zorv::AudioFileCodec::detail
