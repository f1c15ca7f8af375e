#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

// FLAC files written through libFLAC's stream encoder, for the depths
// libsndfile does not write (all but 8, 16 and 24 bits).
namespace zorv::AudioFileCodec {

struct FlacShape {
    int64_t channels = 1;
    int64_t sampleRate = 44100;
    int64_t bits = 32;
    int64_t frames = 0;
};

// Fills `count` interleaved samples starting at sample index `first` (frame
// first / channels), each a two's complement integer of the shape's depth.
using FlacSampleSource = std::function<void(int64_t first, int64_t count, int32_t* out)>;

// Writes a FLAC file of the shape, taking its samples from `source` in runs
// of up to 65,536 frames. The settings are fixed (compression level 5, MD5
// signature, no padding or seek table), so the same samples always give the
// same bytes. Throws std::runtime_error with libFLAC's reason when the encoder
// refuses the shape (more than 8 channels, a rate FLAC cannot store) or fails
// to write.
void encodeFLACFile(const std::filesystem::path& file, const FlacShape& shape, const FlacSampleSource& source);

} // namespace zorv::AudioFileCodec
