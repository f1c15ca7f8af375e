// One render cycle of the playback engine against the time it has: 512 frames
// of stereo at 48 kHz (10.7 ms), with the equaliser fully on and the analyser
// tap running, while a loop with an equal-power crossfade plays. The "peer" is
// the cycle's duration itself, reported without waiting for it, so the ratio
// is the share of the audio thread's deadline one cycle uses.
//
// RenderCycle512 (at most 2 % of the cycle's duration).
#include "support/Bench.h"
#include "support/BenchAudio.h"
#include "support/BenchEq.h"

#include "audio/buffer/AudioEditorBuffer.h"
#include "dsp/eq/EqProcessor.h"
#include "playback/RenderCycle.h"
#include "playback/RenderShared.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int64_t rate = 48000;
constexpr int64_t channels = 2;
constexpr int64_t cycleFrames = 512;

std::unique_ptr<zorv::RenderShared> loopPlaying()
{
    const int64_t frames = 10 * rate;
    auto shared = std::make_unique<zorv::RenderShared>();
    zorv::RenderState& play = shared->state;
    play.samples = zorv::bench::noiseBuffer(frames, channels, rate, 0.5f);
    play.channels = channels;
    // A one-second loop with a 100 ms crossfade: a sixth of the cycles mix.
    play.lower = rate;
    play.upper = 2 * rate;
    play.position = rate;
    play.loop = true;
    play.crossfade = rate / 10;
    play.equalPower = true;
    play.playing = true;
    play.eq = std::make_unique<zorv::EqProcessor>(static_cast<double>(rate), channels);
    play.eq->setTargets(zorv::EqTargets(zorv::bench::everythingOnEq(), true));
    play.eq->reset();
    play.eqTap = true;
    return shared;
}

void renderCycle512(benchmark::State& state)
{
    auto shared = loopPlaying();
    std::vector<float> out(static_cast<std::size_t>(cycleFrames * channels));
    for (auto _ : state) {
        zorv::renderCycle(*shared, out.data(), cycleFrames, channels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void cycleDuration(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(static_cast<double>(cycleFrames) / static_cast<double>(rate));
}

} // namespace

BENCHMARK(renderCycle512)->Name("RenderCycle512/zorv")->Unit(benchmark::kMicrosecond);
BENCHMARK(cycleDuration)->Name("RenderCycle512/peer")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
ZORV_FIGURE_TARGET("RenderCycle512", 0.02);
