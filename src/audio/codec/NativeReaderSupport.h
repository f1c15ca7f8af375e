#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioSampleEncoding.h"
#include "audio/codec/ByteString.h"
#include "audio/codec/NativeReader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

// Pieces shared by the WAV and the AIFF parser (not used outside the readers).
namespace zorv::AudioFileCodec::detail {

// The position table being built: every frame is clamped into 0 ... frames.
struct PositionTable {
    int64_t frames = 0;
    std::vector<int64_t> positions;

    // Appends a clamped frame; returns its index.
    int64_t append(int64_t frame)
    {
        positions.push_back(std::clamp<int64_t>(frame, 0, frames));
        return int64_t(positions.size()) - 1;
    }
    int64_t operator[](int64_t index) const { return positions[size_t(index)]; }
};

// The first chunk with this id, or null.
const RawChunk* firstChunk(const std::vector<RawChunk>& chunks, std::string_view id);

// A copy of the chunk's payload.
ByteString payloadOf(const Bytes& bytes, const RawChunk& chunk);

// frames * channels samples decoded from the bytes at `offset` (which the
// caller has checked are there) into a buffer allocated once at its size.
AudioEditorBuffer decodeAudio(const Bytes& bytes, int64_t offset, int64_t frames, int64_t channels,
    int64_t sampleRate, const AudioSampleEncoding& encoding);

} // namespace zorv::AudioFileCodec::detail
