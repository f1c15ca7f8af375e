#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileChunk.h"
#include "audio/codec/AudioFileContents.h"
#include "audio/codec/AudioSampleEncoding.h"
#include "audio/codec/ByteString.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The own writer of WAV and AIFF/AIFC files. It writes the chunks of the file
// that was read in their stored order and with their stored payloads, except
// the format chunks (patched from the buffer), the audio chunk (regenerated),
// the stale peak, level and checksum chunks (dropped) and the frame-position
// fields (rewritten from the position table). The whole file is built in
// memory; writing it to disk is the caller's business.
namespace zorv::AudioFileCodec {

// Chunks an edit makes stale; dropped on every write (exact comparison).
inline constexpr std::array<std::string_view, 5> staleChunkIDs{"PEAK", "peak", "levl", "md5 ", "MD5 "};
bool isStaleChunkID(std::string_view id);

// The RIFF/WAVE bytes of contents whose format has a PCM encoding. Throws
// AudioFileError: `unsupported` without an encoding the writer can code or for
// a buffer the format fields cannot describe (channels outside 1 ... 65535, a
// block align or byte rate too wide), `tooLarge` past the 4 GB limit.
ByteString writeWAVData(const AudioFileContents& contents);

// The FORM AIFF bytes, or AIFC when the container is aifc; throws as above.
ByteString writeAIFFData(const AudioFileContents& contents);

// A bare WAV file (format and audio chunk only) of a buffer. Throws
// AudioFileError like writeWAVData (a caller must not mistake a failure for an
// empty file), also for a sample rate outside 1 ... 0xFFFFFFFF.
ByteString encodeWAV(const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding);

// The 16-byte "fmt " payload: format tag (3 for float, else 1), channels, rate,
// byte rate, block align, bits = container width. The caller has checked that
// the values fit their fields.
ByteString makeFmtPayload(const AudioSampleEncoding& encoding, int64_t channels, int64_t sampleRate);

// Appends one chunk record: the id's four bytes, the payload size (big-endian
// when `bigEndian`), the payload and a zero pad byte after an odd size.
// Throws AudioFileError::tooLarge (appending nothing) past 0xFFFFFFFF bytes.
void appendChunk(ByteString& out, std::string_view id, std::span<const uint8_t> payload, bool bigEndian);

// The chunk's payload with every position field rewritten from the table.
// Fields whose index is not in the table, or whose four bytes do not lie in
// the payload, are left as stored; values are limited to 0 ... 0xFFFFFFFF.
ByteString patched(const AudioFileChunk& chunk, const std::vector<int64_t>& positions);

} // namespace zorv::AudioFileCodec
