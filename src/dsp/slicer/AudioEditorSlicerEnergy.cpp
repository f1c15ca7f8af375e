/*
 * Reduces interleaved samples to two numbers per hop: the level, and the strength of the change
 * from one sample to the next, which grows with fast movement. Hops are computed independently and
 * in parallel, so the result does not depend on how the hops are shared out.
 */
#include "dsp/slicer/AudioEditorSlicerEnergy.h"

#include "dsp/ops/ParallelChunks.h"

#include <algorithm>

namespace zorv::AudioEditorSlicer {

namespace {

struct HopEnergy {
    float level = 0.0f;
    float edge = 0.0f;
};

// The loudest channel's mean square and mean squared first difference over
// frames from ..< to. Differences start at frame 1 (the first frame has no
// predecessor); both means divide by the hop length.
HopEnergy hopEnergy(const float* samples, int64_t channels, int64_t from, int64_t to, std::vector<double>& scratch)
{
    // The scratch holds two sums per channel, squares in the first half and differences in the
    // second. One piece reuses it for all its hops, so it must be cleared on each call.
    double* squares = scratch.data();
    double* edges = scratch.data() + channels;
    std::fill(scratch.begin(), scratch.end(), 0.0);
    for (int64_t f = from; f < to; ++f) {
        const float* x = samples + f * channels;
        for (int64_t c = 0; c < channels; ++c)
            squares[c] += static_cast<double>(x[c]) * x[c];
    }
    // Later hops read back into the last frame of the hop before them, so the step across a hop
    // boundary is counted too.
    for (int64_t f = std::max<int64_t>(from, 1); f < to; ++f) {
        const float* x = samples + f * channels;
        for (int64_t c = 0; c < channels; ++c) {
            const double d = static_cast<double>(x[c]) - x[c - channels];
            edges[c] += d * d;
        }
    }
    HopEnergy hop;
    const double n = static_cast<double>(to - from);
    // Level and edge take their maximum separately, so the two may come from different channels.
    for (int64_t c = 0; c < channels; ++c) {
        hop.level = std::max(hop.level, static_cast<float>(squares[c] / n));
        hop.edge = std::max(hop.edge, static_cast<float>(edges[c] / n));
    }
    return hop;
}

} // namespace

Energy::Energy(const AudioEditorBuffer& buffer)
{
    const int64_t frames = buffer.frameCount();
    const int64_t channels = buffer.channels;
    // Rounds up: 300 frames give 3 hops, the last one 44 frames long.
    const int64_t count = (frames + hopFrames - 1) / hopFrames;
    hops.resize(static_cast<std::size_t>(count));
    edges.resize(static_cast<std::size_t>(count));
    if (count == 0 || channels < 1)
        return;
    const float* samples = buffer.samples().data();
    forEachChunk(count, 2048, [&](int64_t begin, int64_t end) {
        std::vector<double> scratch(static_cast<std::size_t>(2 * channels));
        for (int64_t h = begin; h < end; ++h) {
            const HopEnergy hop = hopEnergy(samples, channels, h * hopFrames, std::min(frames, (h + 1) * hopFrames), scratch);
            // Each hop index belongs to one piece, so the shared vectors, already at full size,
            // need no lock.
            hops[static_cast<std::size_t>(h)] = hop.level;
            edges[static_cast<std::size_t>(h)] = hop.edge;
        }
    });
}

} // namespace zorv::AudioEditorSlicer
