#pragma once

#include "audio/codec/AudioFileContents.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The own reader of WAV (also with the extensible header), AIFF and AIFC files.
// It keeps every chunk byte for byte, decodes the audio, and collects the frame
// positions of cue points, sampler loops, labels and markers into the position
// table with the fields that hold them. Reentrant: no state is kept.
namespace zorv::AudioFileCodec {

// A read-only view of a file's bytes (never copied). Reads check no bounds:
// every caller checks the sizes first.
struct Bytes {
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;

    explicit Bytes(std::span<const uint8_t> data)
        : start(data.data())
        , end(data.data() + data.size())
    {
    }

    int64_t size() const { return end - start; }
    uint16_t u16(int64_t offset, bool bigEndian) const;
    uint32_t u32(int64_t offset, bool bigEndian) const;
    // The four bytes at offset as they are stored (an identifier with
    // non-ASCII bytes simply matches none of the names the codec knows).
    std::string fourCC(int64_t offset) const;
};

// One chunk found by the chunk walk.
struct RawChunk {
    std::string id;
    // Byte offset of the payload from the start of the file (after the header).
    int64_t start = 0;
    // Payload size, clamped to the bytes that remain.
    int64_t size = 0;
};

// Contents of a RIFF/WAVE, FORM/AIFF or FORM/AIFC file in an encoding this
// reader handles. Nothing for other data (fewer than 12 bytes, other
// identifiers, unhandled encodings: the platform reader's business). Throws
// AudioFileError (never `unsupported`) for a file it recognises but cannot read.
std::optional<AudioFileContents> readNative(std::span<const uint8_t> data);

// The two parsers; they throw AudioFileError, also `unsupported`.
AudioFileContents readWAV(std::span<const uint8_t> data);
AudioFileContents readAIFF(std::span<const uint8_t> data, bool aifc);

// Every chunk from byte 12 on, in file order. Sizes are little-endian for WAV,
// big-endian for AIFF/AIFC. An audio chunk with a stored size of 0xFFFFFFFF,
// or of 0 when no well-formed chunks follow it (a stream never finalised),
// runs to the end of the file; with size 0 and chunks after it, it is empty.
// Odd sizes are followed by a pad byte, unless the next chunk starts right
// after the payload (a writer that left the pad out); a truncated last chunk
// keeps what is there.
std::vector<RawChunk> scanChunks(const Bytes& bytes, bool bigEndian, std::string_view audioID);

} // namespace zorv::AudioFileCodec
