#include "audio/buffer/AudioEditorPeaks.h"

#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zorv {

namespace {

constexpr int64_t kBlock = AudioEditorPeaks::blockFrames;
// Fewer blocks than this per task and the hand-over costs more than the scan.
constexpr int64_t kMinBlocksPerTask = 64;
// Tasks per core, so that a core slowed by other work does not hold up the end.
constexpr int64_t kTasksPerCore = 4;

constexpr float kPlusInf = std::numeric_limits<float>::infinity();
constexpr float kMinusInf = -std::numeric_limits<float>::infinity();

// Where block results go: one pointer per channel into mins and maxs.
struct PeakColumns {
    std::vector<float*> mins;
    std::vector<float*> maxs;
    int64_t channels = 0;

    // Running minima start at +inf and maxima at -inf, and a sample that is
    // not a number never replaces either, so min > max means the block held
    // nothing else.
    void store(int64_t channel, int64_t block, float lo, float hi) const
    {
        if (lo > hi)
            lo = hi = 0.0f;
        mins[channel][block] = lo;
        maxs[channel][block] = hi;
    }
};

// Four floats side by side; the compiler's vector extension makes the
// comparisons below single min/max instructions on any target it supports.
using Float4 = float __attribute__((vector_size(16)));
constexpr int kVectors = 4;
constexpr int kLanes = 4 * kVectors;

Float4 loadFloat4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One pass over an interleaved block in 16 independent lanes (lane j always
// holds channel j % Channels), folded into channels at the end of the block.
// Written with explicit vectors because compilers do not vectorise a float
// min/max reduction on their own without relaxing the floating-point rules.
template <int Channels>
void scanBlockInLanes(const float* p, int64_t frames, int64_t block, const PeakColumns& out)
{
    static_assert(kLanes % Channels == 0);
    Float4 vlo[kVectors];
    Float4 vhi[kVectors];
    for (int r = 0; r < kVectors; ++r) {
        vlo[r] = Float4{} + kPlusInf;
        vhi[r] = Float4{} + kMinusInf;
    }

    const int64_t n = frames * Channels;
    int64_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (int r = 0; r < kVectors; ++r) {
            const Float4 v = loadFloat4(p + i + 4 * r);
            vlo[r] = v < vlo[r] ? v : vlo[r];
            vhi[r] = vhi[r] < v ? v : vhi[r];
        }
    }

    float lo[kLanes];
    float hi[kLanes];
    std::memcpy(lo, vlo, sizeof lo);
    std::memcpy(hi, vhi, sizeof hi);
    for (int j = 0; i + j < n; ++j) {
        lo[j] = std::min(lo[j], p[i + j]);
        hi[j] = std::max(hi[j], p[i + j]);
    }

    for (int c = 0; c < Channels; ++c) {
        float channelLo = kPlusInf;
        float channelHi = kMinusInf;
        for (int j = c; j < kLanes; j += Channels) {
            channelLo = std::min(channelLo, lo[j]);
            channelHi = std::max(channelHi, hi[j]);
        }
        out.store(c, block, channelLo, channelHi);
    }
}

// Any channel count: one strided pass per channel over a block that is small
// enough to stay in the cache between channels.
void scanBlockStrided(const float* p, int64_t frames, int64_t block, const PeakColumns& out)
{
    const int64_t channels = out.channels;
    for (int64_t c = 0; c < channels; ++c) {
        float lo = kPlusInf;
        float hi = kMinusInf;
        for (int64_t f = 0; f < frames; ++f) {
            const float v = p[f * channels + c];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        out.store(c, block, lo, hi);
    }
}

using BlockScan = void (*)(const float*, int64_t, int64_t, const PeakColumns&);

BlockScan blockScanFor(int64_t channels)
{
    switch (channels) {
    case 1:
        return scanBlockInLanes<1>;
    case 2:
        return scanBlockInLanes<2>;
    case 4:
        return scanBlockInLanes<4>;
    case 8:
        return scanBlockInLanes<8>;
    default:
        return scanBlockStrided;
    }
}

} // namespace

AudioEditorPeaks::AudioEditorPeaks(const AudioEditorBuffer& buffer)
{
    const int64_t channels = std::max<int64_t>(0, buffer.channels);
    const int64_t frames = buffer.frameCount();
    const int64_t blocks = (frames + kBlock - 1) / kBlock;

    // Every entry is written exactly once below, so the arrays are sized
    // without being zeroed first.
    PeakColumns out;
    out.channels = channels;
    mins.resize(channels);
    maxs.resize(channels);
    for (int64_t c = 0; c < channels; ++c) {
        mins[c].resize(blocks);
        maxs[c].resize(blocks);
        out.mins.push_back(mins[c].data());
        out.maxs.push_back(maxs[c].data());
    }
    if (blocks == 0 || channels == 0)
        return;

    const int64_t wantedTasks = int64_t{platform::activeProcessorCount()} * kTasksPerCore;
    const int64_t blocksPerTask = std::max(kMinBlocksPerTask, (blocks + wantedTasks - 1) / wantedTasks);
    const int64_t tasks = (blocks + blocksPerTask - 1) / blocksPerTask;
    const float* samples = buffer.samples().data();
    const BlockScan scan = blockScanFor(channels);

    platform::concurrentPerform(static_cast<std::size_t>(tasks), [&](std::size_t task) {
        const int64_t first = static_cast<int64_t>(task) * blocksPerTask;
        const int64_t last = std::min(blocks, first + blocksPerTask);
        for (int64_t b = first; b < last; ++b) {
            const int64_t start = b * kBlock;
            scan(samples + start * channels, std::min(kBlock, frames - start), b, out);
        }
    });
}

} // namespace zorv
