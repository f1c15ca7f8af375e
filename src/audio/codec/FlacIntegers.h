#pragma once

#include "audio/buffer/SampleVector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zorv {

// The factor the reader scales a FLAC sample of `bits` bits by, so that full
// scale is -1 ... 1 at every depth: a sample s reads as float(s) * factor.
inline float flacSampleScale(int64_t bits)
{
    return 1.0f / float(int64_t(1) << (bits - 1));
}

// The integer samples of a decoded FLAC stream deeper than 24 bits, kept
// beside the float buffer, whose 24-bit mantissa cannot hold them. A save at
// the stream's own depth writes the kept integer for every sample the editor
// left as it was read, so an unedited sample keeps all its bits. The samples
// are shared and never changed: copies of the contents cost nothing.
struct FlacIntegers {
    using Samples = std::vector<int32_t, DefaultInitAllocator<int32_t>>;

    // Interleaved as the stream was decoded; null when nothing is kept.
    std::shared_ptr<const Samples> samples;
    // The stream's bits per sample.
    int64_t bits = 0;

    explicit operator bool() const { return samples != nullptr; }

    // Puts the kept integer into out[i] for every sample first + i of
    // `floats` that is still exactly the float read from it (the same index);
    // every other out[i] stays as it is.
    void restoreUnchanged(std::span<const float> floats, int64_t first, std::span<int32_t> out) const;

    // The same depth and the same sample values (or both empty).
    bool operator==(const FlacIntegers& other) const;
};

} // namespace zorv
