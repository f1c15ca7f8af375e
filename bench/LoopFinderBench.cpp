// The loop search over a full 60-second region of stereo at 44100 Hz (the
// longest the finder searches), with zero crossings on, against one plain
// pass of dot products over the same region: every sample times the sample
// one frame later, summed in a plain single-precision loop.
//
// "LoopSearch60s/zorv" runs the search on the calling thread alone;
// "LoopSearch60s/allCores" times it as the editor runs it, on every core.
#include "support/Bench.h"
#include "support/BenchAudio.h"

#include "dsp/loop/AudioEditorLoopFinder.h"

#include <cstdint>

namespace {

using namespace zorv;

constexpr int64_t kRate = 44100;

// 61 s of music: the region starts 30 ms after the first loud block and the
// search covers 60 s of it.
const AudioEditorBuffer& minuteOfStereo()
{
    static const AudioEditorBuffer buffer = [] {
        const std::vector<float> music = bench::musicalStereo(61 * kRate, kRate);
        return AudioEditorBuffer(SampleVector(music.begin(), music.end()), 2, kRate);
    }();
    return buffer;
}

void searchZorv(benchmark::State& state, int workers)
{
    const AudioEditorBuffer& buffer = minuteOfStereo();
    for (auto _ : state) {
        const std::vector<AudioEditorLoopFinder::Proposal> proposals =
            AudioEditorLoopFinder::analyze(buffer, true, workers);
        if (proposals.empty())
            state.SkipWithError("no proposals");
        benchmark::DoNotOptimize(proposals.data());
    }
}

void searchOneCore(benchmark::State& state)
{
    searchZorv(state, 1);
}

void searchAllCores(benchmark::State& state)
{
    searchZorv(state, 0);
}

void dotProductPeer(benchmark::State& state)
{
    const AudioEditorBuffer& buffer = minuteOfStereo();
    const float* x = buffer.samples().data();
    const int64_t count = 60 * kRate * 2;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int64_t i = 0; i < count; ++i)
            sum += x[i] * x[i + 2];
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(searchOneCore)->Name("LoopSearch60s/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(dotProductPeer)->Name("LoopSearch60s/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(searchAllCores)->Name("LoopSearch60s/allCores")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("LoopSearch60s", 50.0);
