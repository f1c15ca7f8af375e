// Transient slicing of one hour of stereo music at 48 kHz, from the samples:
// the per-hop energies (made once per buffer in the editor, but counted here)
// and the detector at sensitivity 50, against one plain pass over the same
// samples finding their minimum and maximum.
#include "support/Bench.h"
#include "support/BenchAudio.h"

#include "dsp/slicer/AudioEditorSlicer.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace zorv;

constexpr int64_t kRate = 48000;
constexpr int64_t kMinute = 60 * kRate;

// A minute of music (240 eighth notes, so it repeats seamlessly in rhythm)
// laid end to end sixty times: generating a whole hour of it would take
// minutes.
const AudioEditorBuffer& hourOfStereo()
{
    static const AudioEditorBuffer buffer = [] {
        const std::vector<float> minute = bench::musicalStereo(kMinute, kRate);
        SampleVector samples(static_cast<std::size_t>(60 * minute.size()));
        for (std::size_t m = 0; m < 60; ++m)
            std::copy(minute.begin(), minute.end(), samples.begin() + static_cast<std::ptrdiff_t>(m * minute.size()));
        return AudioEditorBuffer(std::move(samples), 2, kRate);
    }();
    return buffer;
}

void transientsZorv(benchmark::State& state)
{
    const AudioEditorBuffer& buffer = hourOfStereo();
    for (auto _ : state) {
        const AudioEditorSlicer::Energy energy(buffer);
        const std::vector<FrameRange> slices = AudioEditorSlicer::transients(buffer, energy, 50, 5, -24, 100);
        if (slices.empty())
            state.SkipWithError("no slices");
        benchmark::DoNotOptimize(slices.data());
    }
}

void minMaxPeer(benchmark::State& state)
{
    const AudioEditorBuffer& buffer = hourOfStereo();
    const float* x = buffer.samples().data();
    const int64_t count = buffer.sampleCount();
    for (auto _ : state) {
        float lowest = x[0];
        float highest = x[0];
        for (int64_t i = 1; i < count; ++i) {
            lowest = std::min(lowest, x[i]);
            highest = std::max(highest, x[i]);
        }
        benchmark::DoNotOptimize(lowest);
        benchmark::DoNotOptimize(highest);
    }
}

} // namespace

BENCHMARK(transientsZorv)->Name("TransientsHour/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(minMaxPeer)->Name("TransientsHour/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("TransientsHour", 10.0);
