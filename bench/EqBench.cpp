// The equaliser's offline apply on one hour of 48 kHz stereo float, with
// every band and both cuts on, against real time: the "peer" is the hour
// itself, reported as its duration without waiting for it. A figure's ratio
// is then the share of real time the apply takes, and the zorv case shows the
// speed-up as its "x_real_time" counter.
//
// EqApplyHour (at least 300 x real time, one core): the apply on a buffer
// handed over to it, filtered in place.
// EqApplyHourCopying (no target): the same when the caller keeps its buffer,
// as the editor does for undo, so the apply first copies 1.4 GB of samples
// into new memory; it shows what that copy adds on this machine.
#include "support/Bench.h"
#include "support/BenchAudio.h"
#include "support/BenchEq.h"

#include "audio/buffer/AudioEditorBuffer.h"
#include "dsp/eq/EqProcessor.h"

#include <chrono>
#include <cstdint>

namespace {

constexpr int64_t rate = 48000;
constexpr int64_t channels = 2;
constexpr double audioSeconds = 3600;
constexpr auto frames = static_cast<int64_t>(audioSeconds) * rate;

// White noise at half scale, made once.
zorv::AudioEditorBuffer& hourOfStereo()
{
    static zorv::AudioEditorBuffer buffer = zorv::bench::noiseBuffer(frames, channels, rate, 0.5f);
    return buffer;
}

void reportRealTime(benchmark::State& state, double seconds)
{
    state.counters["x_real_time"] = audioSeconds * static_cast<double>(state.iterations()) / seconds;
}

void applyInPlace(benchmark::State& state)
{
    zorv::AudioEditorBuffer& buffer = hourOfStereo();
    const zorv::EqSettings settings = zorv::bench::everythingOnEq();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Each pass filters the result of the one before: the content does
        // not change the speed, and nothing is copied.
        buffer = zorv::EqProcessor::applied(std::move(buffer), {0, frames}, settings);
        benchmark::DoNotOptimize(buffer.samples().data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportRealTime(state, seconds);
}

void applyCopying(benchmark::State& state)
{
    const zorv::AudioEditorBuffer& buffer = hourOfStereo();
    const zorv::EqSettings settings = zorv::bench::everythingOnEq();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        zorv::AudioEditorBuffer out = zorv::EqProcessor::applied(buffer, {0, frames}, settings);
        benchmark::DoNotOptimize(out.samples().data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportRealTime(state, seconds);
}

void realTime(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(audioSeconds);
}

} // namespace

BENCHMARK(applyInPlace)->Name("EqApplyHour/zorv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(realTime)->Name("EqApplyHour/peer")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
ZORV_FIGURE_TARGET("EqApplyHour", 1.0 / 300);

BENCHMARK(applyCopying)->Name("EqApplyHourCopying/zorv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(realTime)->Name("EqApplyHourCopying/peer")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
