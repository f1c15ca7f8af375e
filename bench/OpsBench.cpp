// Whole-buffer edits of an hour of 48 kHz stereo (1.4 GB of samples): gain,
// reverse and a fade against the least such an edit can cost, a plain copy
// of the buffer into fresh memory; and the conversion of the hour to 44.1 kHz
// against libsoxr driven directly on the interleaved buffer at the same
// quality, fed in blocks.
#include "support/Bench.h"
#include "support/BenchAudio.h"

#include "audio/buffer/AudioEditorBuffer.h"
#include "dsp/ops/AudioEditorOps.h"

#include <soxr.h>

#include <cstdint>

namespace {

using zorv::AudioEditorBuffer;
using zorv::SampleVector;

constexpr int64_t kRate = 48000;
constexpr int64_t kFrames = kRate * 3600;
constexpr int64_t kChannels = 2;
constexpr int64_t kTargetRate = 44100;

// Generated once, outside every timed region (so every page is touched):
// noise at half scale.
const AudioEditorBuffer& hourOfStereo()
{
    static const AudioEditorBuffer buffer = zorv::bench::noiseBuffer(kFrames, kChannels, kRate, 0.5f);
    return buffer;
}

template <typename Edit>
void runEdit(benchmark::State& state, Edit edit)
{
    const AudioEditorBuffer& buffer = hourOfStereo();
    for (auto _ : state) {
        AudioEditorBuffer out = edit(buffer);
        benchmark::DoNotOptimize(out.samples().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * buffer.sampleCount() * int64_t(sizeof(float)));
}

void gainZorv(benchmark::State& state)
{
    runEdit(state, [](const AudioEditorBuffer& b) { return zorv::AudioEditorOps::scaled(b, {0, kFrames}, 0.5); });
}

void reverseZorv(benchmark::State& state)
{
    runEdit(state, [](const AudioEditorBuffer& b) { return zorv::AudioEditorOps::reversed(b, {0, kFrames}); });
}

void fadeZorv(benchmark::State& state)
{
    runEdit(state, [](const AudioEditorBuffer& b) { return zorv::AudioEditorOps::fadeIn(b, {0, kFrames}); });
}

// The peer of the three edits: the samples copied into a new vector.
void copyPeer(benchmark::State& state)
{
    runEdit(state, [](const AudioEditorBuffer& b) {
        return AudioEditorBuffer(SampleVector(b.samples().begin(), b.samples().end()), b.channels, b.sampleRate);
    });
}

void resampleZorv(benchmark::State& state)
{
    runEdit(state, [](const AudioEditorBuffer& b) { return zorv::AudioEditorOps::withSampleRate(b, kTargetRate); });
}

// libsoxr on its own: one resampler for both interleaved channels at very
// high quality on one thread, fed 16384 frames a call, its tail flushed, into
// fresh memory.
AudioEditorBuffer soxrDirect(const AudioEditorBuffer& b)
{
    const int64_t outFrames = kFrames * kTargetRate / kRate;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(double(kRate), double(kTargetRate), kChannels, &error, &io, &quality, &runtime);
    SampleVector out;
    out.resize(static_cast<std::size_t>(outFrames * kChannels));
    const float* in = b.samples().data();
    std::size_t consumed = 0, produced = 0;
    while (produced < std::size_t(outFrames)) {
        const std::size_t left = std::size_t(kFrames) - consumed;
        const std::size_t block = left < 16384 ? left : 16384;
        std::size_t taken = 0, made = 0;
        soxr_process(soxr, left ? in + consumed * kChannels : nullptr, block, &taken,
                     out.data() + produced * kChannels, std::size_t(outFrames) - produced, &made);
        consumed += taken;
        produced += made;
        if (!left && !made)
            break;
    }
    soxr_delete(soxr);
    return AudioEditorBuffer(std::move(out), kChannels, kTargetRate);
}

// The straightforward way to drive soxr over an interleaved buffer. (Its own
// OpenMP threading, num_threads 0, was tried as the peer too: on a loaded
// machine its threads wait on each other and it ran ten times slower than
// this single thread, which would flatter our figure.)
void resamplePeer(benchmark::State& state)
{
    runEdit(state, [](const AudioEditorBuffer& b) { return soxrDirect(b); });
}

} // namespace

BENCHMARK(gainZorv)->Name("Gain/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(copyPeer)->Name("Gain/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("Gain", 2.0);
BENCHMARK(reverseZorv)->Name("Reverse/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(copyPeer)->Name("Reverse/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("Reverse", 2.0);
BENCHMARK(fadeZorv)->Name("Fade/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(copyPeer)->Name("Fade/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("Fade", 2.0);
BENCHMARK(resampleZorv)->Name("Resample44k/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(resamplePeer)->Name("Resample44k/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("Resample44k", 1.1);
