#pragma once

#include "audio/buffer/AudioEditorBuffer.h"

#include <cstdint>
#include <vector>

namespace zorv::AudioEditorSlicer {

// Per-hop energies of a buffer for the transient detector, one value per hop
// of 128 frames (the last hop may be shorter). Made once per buffer and
// reused for every setting of the detector.
struct Energy {
    static constexpr int64_t hopFrames = 128;

    Energy() = default;
    // One pass over the samples, spread over the cores.
    explicit Energy(const AudioEditorBuffer& buffer);

    // The loudest channel's mean square in the hop.
    std::vector<float> hops;
    // The loudest channel's mean square of the first difference (sample
    // minus previous sample) in the hop, divided by the hop length.
    std::vector<float> edges;

    bool operator==(const Energy&) const = default;
};

} // namespace zorv::AudioEditorSlicer
