#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/SampleVector.h"

#include <cstdint>
#include <vector>

namespace zorv {

// The waveform overview of a buffer: for every channel, the smallest and the
// largest sample of each block of 256 frames (the last block holds whatever
// frames remain). Derived data: rebuilt from a buffer, never edited in place.
struct AudioEditorPeaks {
    static constexpr int64_t blockFrames = 256;

    AudioEditorPeaks() = default;
    // Scans the buffer once, spread over the cores. Samples that are not a
    // number are left out of a block's minimum and maximum; a block of
    // nothing else gets 0 for both.
    explicit AudioEditorPeaks(const AudioEditorBuffer& buffer);

    // mins[c][b] / maxs[c][b]: channel c, frames b * 256 ... b * 256 + 255.
    std::vector<SampleVector> mins;
    std::vector<SampleVector> maxs;

    int64_t blockCount() const { return mins.empty() ? 0 : static_cast<int64_t>(mins.front().size()); }

    bool operator==(const AudioEditorPeaks&) const = default;
};

} // namespace zorv
