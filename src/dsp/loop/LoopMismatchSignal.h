#pragma once

#include "dsp/loop/SlidingCorrelation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zorv::AudioEditorLoopFinder::detail {

// The loop finder's mismatch measure for many starts against one run of ends.
//
// Per channel the cross sums (start window times end window) and the
// windowed end energies of all ends are two sliding correlations over the
// frames firstEnd - w ..< lastEnd + w; the end energies under the full
// triangle are shared by every start whose window lies inside the file.
// Made once, costs() may run for many starts on many threads at once.
class LoopMismatchSignal {
public:
    // samples: interleaved, `channels` of them per frame. The samples must
    // outlive this object. Requires channels >= 1, w >= 1, firstEnd <= lastEnd.
    LoopMismatchSignal(std::span<const float> samples, int64_t channels, int64_t firstEnd, int64_t lastEnd, int64_t w);

    // The cost of every end lo ... hi (inside firstEnd ... lastEnd) against
    // `start`; nothing when the start lies outside the file or the audio
    // around it is silent.
    std::optional<std::vector<double>> costs(int64_t start, int64_t lo, int64_t hi) const;
    // The same into out[0 ... hi - lo]; false where costs() gives nothing.
    // `finish`, when given, is called on every piece of costs as soon as it
    // is written (its first end, its costs, their count), while it is still
    // in the cache.
    using PieceFinish = std::function<void(int64_t, double*, int64_t)>;
    bool costsInto(int64_t start, int64_t lo, int64_t hi, double* out, const PieceFinish& finish = {}) const;

private:
    struct Channel {
        SlidingCorrelation signal;  // the samples
        SlidingCorrelation energy;  // their squares
        std::vector<float> fullEnergy; // end energies under the whole triangle
    };

    float sampleAt(int64_t frame, int64_t channel) const;
    std::vector<float> taper(int64_t start) const;

    std::span<const float> samples_;
    int64_t channels_;
    int64_t frames_;
    int64_t firstEnd_;
    int64_t lastEnd_;
    int64_t w_;
    std::vector<Channel> perChannel_;
};

} // namespace zorv::AudioEditorLoopFinder::detail
