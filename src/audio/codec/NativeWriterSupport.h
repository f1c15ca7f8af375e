#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioSampleEncoding.h"
#include "audio/codec/ByteString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pieces shared by the WAV and the AIFF writer (not used outside the writers).
namespace zorv::AudioFileCodec::detail {

// One chunk to write: a kept or patched payload, or the audio.
struct ChunkPiece {
    std::string id;
    ByteString payload;
    bool isAudio = false;
};

// Adds the audio piece for the first audio placeholder. A file holds its audio
// once: further placeholders (a file read with two audio chunks) are dropped
// rather than filled with a second copy of the audio.
void addAudioPiece(std::vector<ChunkPiece>& pieces, bool& hasAudio, const std::string& id);

// Lays the file out once at its final size: the 12-byte form header
// (`formID`, length - 8, `formType`), then the pieces in order. Each audio
// piece holds `audioPrefix` zero bytes (AIFF's offset and block size) and the
// buffer's samples, encoded straight into the output. Every size is checked
// before anything is allocated: AudioFileError::tooLarge past 0xFFFFFFFF
// (an audio chunk of exactly 0xFFFFFFFF bytes too, which readers take for a
// stream that was never finalised).
ByteString assembleFile(std::string_view formID, std::string_view formType, const std::vector<ChunkPiece>& pieces,
    bool bigEndian, const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding, int64_t audioPrefix);

// Throws AudioFileError::unsupported unless the encoding can be coded and the
// channel count fits a 16-bit field (1 ... 65535).
void requireWritable(const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding);

// Frames as a 32-bit field holds them (clamped to 0 ... 0xFFFFFFFF).
uint32_t frameField(const AudioEditorBuffer& buffer);

} // namespace zorv::AudioFileCodec::detail
