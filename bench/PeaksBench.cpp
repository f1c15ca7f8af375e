// Building the waveform overview of an hour of 48 kHz stereo (1.4 GB of
// samples) against the least any overview can cost: one plain pass that
// finds each channel's minimum and maximum over the same samples.
#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/AudioEditorPeaks.h"

#include "support/Bench.h"
#include "support/BenchAudio.h"

#include <algorithm>
#include <cstdint>

namespace {

// The hour is 48000 * 3600 = 172,800,000 frames, or 345,600,000 samples and 1,382,400,000 bytes.
// Two iterations already push the byte total past a signed 32-bit integer, so the arithmetic stays
// in int64_t.
constexpr int64_t kRate = 48000;
constexpr int64_t kFrames = kRate * 3600;
constexpr int64_t kChannels = 2;

// Generated once, outside every timed region.
const zorv::AudioEditorBuffer& hourOfStereo()
{
    static const zorv::AudioEditorBuffer buffer = zorv::bench::noiseBuffer(kFrames, kChannels, kRate);
    return buffer;
}

void peaksZorv(benchmark::State& state)
{
    // Fetched before the loop, because the first call generates the whole hour and would otherwise
    // be timed.
    const zorv::AudioEditorBuffer& buffer = hourOfStereo();
    for (auto _ : state) {
        // Declared inside the loop, so each iteration also pays for the overview's construction
        // and destruction.
        zorv::AudioEditorPeaks peaks(buffer);
        benchmark::DoNotOptimize(peaks.mins.data());
        benchmark::DoNotOptimize(peaks.maxs.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kChannels * int64_t(sizeof(float)));
}

void peaksPeer(benchmark::State& state)
{
    const zorv::AudioEditorBuffer& buffer = hourOfStereo();
    const float* p = buffer.samples().data();
    const int64_t frames = buffer.frameCount();
    for (auto _ : state) {
        // Seeding from frame 0 needs a non-empty buffer. The indexing below relies on interleaved
        // samples with kChannels equal to 2: frame 3 is read from p[6] and p[7].
        float minLeft = p[0], maxLeft = p[0];
        float minRight = p[1], maxRight = p[1];
        for (int64_t f = 0; f < frames; ++f) {
            const float left = p[2 * f];
            const float right = p[2 * f + 1];
            minLeft = std::min(minLeft, left);
            maxLeft = std::max(maxLeft, left);
            minRight = std::min(minRight, right);
            maxRight = std::max(maxRight, right);
        }
        // Handing over the four results keeps the compiler from dropping the pass as unused.
        benchmark::DoNotOptimize(minLeft);
        benchmark::DoNotOptimize(maxLeft);
        benchmark::DoNotOptimize(minRight);
        benchmark::DoNotOptimize(maxRight);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kChannels * int64_t(sizeof(float)));
}

} // namespace

BENCHMARK(peaksZorv)->Name("Peaks/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(peaksPeer)->Name("Peaks/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("Peaks", 1.5);
