#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileContents.h"
#include "audio/codec/AudioSampleEncoding.h"
#include "audio/codec/AudioSaveFormat.h"
#include "audio/codec/ByteString.h"

#include <array>
#include <cstdint>
#include <string_view>

// Contents reshaped for another file: a Save As format, or a selection or
// slice written in the source's own format.
namespace zorv::AudioFileCodec {

// The chunks that describe the audio itself and stay in bare contents.
inline constexpr std::array<std::string_view, 6> bareChunkIDs{"fmt ", "fact", "data", "FVER", "COMM", "SSND"};

// The contents for a Save As target, keeping what the target can hold: chunks
// and positions within WAV or within AIFF, markers (as a fresh "cue " or
// "MARK" chunk) and the loop across containers, FLAC blocks from FLAC to FLAC.
AudioFileContents converted(const AudioFileContents& contents, const AudioSaveFormat& target);

// The source's format, settings and structural chunks around another buffer;
// no markers, loop or FLAC blocks.
AudioFileContents bareContents(const AudioFileContents& contents, const AudioEditorBuffer& buffer);

// The PCM encoding a selection of these contents is exported with as WAV.
AudioSampleEncoding exportEncoding(const AudioFileContents& contents);

// The 18-byte AIFF "COMM" payload (frames limited to 32 bits, rate >= 1).
ByteString makeCommPayload(int64_t bits, int64_t channels, int64_t frames, int64_t sampleRate);

} // namespace zorv::AudioFileCodec
