#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/ByteString.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The own FLAC writer: a stream that stores every sample verbatim, and the
// metadata-block walk and splice that carry a source file's blocks into it.
// A metadata block is held as its type byte (last-block bit cleared) followed
// by its payload; the 24-bit length is recomputed when it is written.
namespace zorv::AudioFileCodec {

// The FLAC stream of the buffer at `bits` per sample (raised to 8, limited to
// 32): STREAMINFO only, fixed blocks of 4096 frames, VERBATIM subframes for
// channels 0 ... 7 (a ninth and further channels are left out). Never fails.
ByteString verbatimFLAC(const AudioEditorBuffer& buffer, int64_t bits);

struct FlacBlocks {
    std::vector<ByteString> blocks;
    // Byte offset of the first audio frame.
    int64_t audioStart = 0;
};

// The metadata blocks of FLAC data, looking at no more than its first 16 MiB.
// Nothing for data without the marker or whose metadata does not end there.
std::optional<FlacBlocks> flacBlocks(std::span<const uint8_t> data);

// The stream with its PADDING blocks dropped (and its VORBIS_COMMENT too when
// `metadata` carries one) and `metadata` appended after its own blocks.
// Nothing when the stream cannot be walked or a block exceeds 24-bit length.
std::optional<ByteString> splicedFLAC(std::span<const uint8_t> stream, const std::vector<ByteString>& metadata);

} // namespace zorv::AudioFileCodec
