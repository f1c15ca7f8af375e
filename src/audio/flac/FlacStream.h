#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/ByteString.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// What a stream's STREAMINFO declares; all 0 when it has none.
struct FlacStreamInfo {
    int64_t channels = 0;
    int64_t sampleRate = 0;
    int64_t frames = 0; // 0: not known
    int64_t bits = 0;
    int64_t largestBlock = 0;
    int64_t largestFrame = 0; // 0: not known
};

struct FlacBlocks {
    std::vector<ByteString> blocks;
    // Byte offset of the "fLaC" marker: the ID3v2 tags in front of the
    // stream, when there are any, come before it.
    int64_t streamStart = 0;
    // Byte offset of the first audio frame.
    int64_t audioStart = 0;
    // Where the tags after the audio begin; the data's size when there are
    // none.
    int64_t audioEnd = 0;
    // The stream's STREAMINFO (its first).
    FlacStreamInfo streamInfo;
    // Whether the audio up to audioEnd ends with a whole frame (or there is
    // none). When it does not, the bytes after the last frame are neither
    // all tags nor all audio, and only decoding tells where the frames end
    // (endFramesAt).
    bool endsAFrame = true;
};

// The metadata blocks of FLAC data, however large in all, after any ID3v2
// tags in front of the stream, in file order. Nothing for data without the
// marker, or whose tags or metadata run past its end; `why` then says which.
std::optional<FlacBlocks> flacBlocks(std::span<const uint8_t> data, std::string* why = nullptr);

// The frames of the walked data end where decoding found them to end: the
// audio ends there, and the bytes from there to the tags after it (found
// from there on) are neither; answers how many those are.
int64_t endFramesAt(FlacBlocks& walked, std::span<const uint8_t> data, int64_t framesEnd);

// The blocks a save carries over from the walked stream: every block but
// the stream's STREAMINFO (the first one, wherever it stands) and its
// PADDING and SEEKTABLE blocks. A save writes a STREAMINFO of its own, first,
// and no PADDING or SEEKTABLE at all (a seek table would point into the
// audio as it was).
std::vector<ByteString> carriedFLACBlocks(FlacBlocks walked);

// Whether a block (as walked or carried) is a VORBIS_COMMENT block.
bool isFLACVorbisComment(const ByteString& block);

// Why the block cannot be written into a FLAC stream: it has no type byte, is
// a second STREAMINFO or a stale SEEKTABLE, has the type FLAC forbids (127) or
// is longer than a block's 24-bit length. Nothing when it can.
std::optional<std::string> unplaceableFLACBlock(const ByteString& block);

// The stream with its PADDING blocks dropped (and its VORBIS_COMMENT too when
// `metadata` carries one) and `metadata` appended after its own blocks, the
// whole between `leadingTags` and `trailingTags`. Nothing when the stream
// cannot be walked or a block cannot be written (unplaceableFLACBlock).
std::optional<ByteString> splicedFLAC(std::span<const uint8_t> stream, const std::vector<ByteString>& metadata,
    std::span<const uint8_t> leadingTags = {}, std::span<const uint8_t> trailingTags = {});

} // namespace zorv::AudioFileCodec
