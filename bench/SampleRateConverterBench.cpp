// Ten minutes of stereo from 44.1 kHz to 48 kHz, one channel at a time:
// SampleRateConverter::convert against libsoxr driven directly with the same
// settings (very high quality, float, one thread) and the same block feeding.
#include "support/Bench.h"

#include "platform/numeric/SampleRateConverter.h"

#include <soxr.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Both lengths cover exactly ten minutes, so they agree with the rate ratio: 26,460,000 input
// frames * 48000 / 44100 = 28,800,000 output frames. Changing a rate means changing its length
// too.
constexpr double fromRate = 44100;
constexpr double toRate = 48000;
constexpr std::size_t inFrames = 10 * 60 * 44100;
constexpr std::size_t outFrames = 10 * 60 * 48000;

// Two planar channels of a chord with a little noise, so that nothing is
// trivially silent or periodic.
const std::vector<std::vector<float>>& stereo()
{
    static const auto channels = [] {
        std::vector<std::vector<float>> c(2, std::vector<float>(inFrames));
        constexpr double pi = std::numbers::pi;
        // A fixed seed gives the same signal on every run; the unsigned multiplication wraps
        // modulo 2^32 by definition.
        std::uint32_t noise = 1;
        for (std::size_t i = 0; i < inFrames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double t = double(i) / fromRate;
            // The top 24 bits become a value from -0.005 up to just below 0.005. The first step
            // gives 1015568748, which shifts to 3967065 and ends as about -0.0026. With tones of
            // 0.3 and 0.2 the peak stays near 0.505, well inside full scale.
            const double n = (double(noise >> 8) / double(1u << 24) - 0.5) * 0.01;
            c[0][i] = float(0.3 * std::sin(2 * pi * 440 * t) + 0.2 * std::sin(2 * pi * 2637 * t) + n);
            c[1][i] = float(0.3 * std::sin(2 * pi * 554 * t) + 0.2 * std::sin(2 * pi * 9000 * t) - n);
        }
        return c;
    }();
    return channels;
}

void convertZorv(benchmark::State& state)
{
    // Called ahead of the loop so that generating the signal is not timed.
    const auto& channels = stereo();
    for (auto _ : state) {
        for (const auto& channel : channels) {
            // One iteration converts both channels in turn, and each result is released before the
            // next conversion starts.
            auto out = zorv::platform::SampleRateConverter::convert(channel, fromRate, toRate, outFrames);
            if (!out) {
                state.SkipWithError("conversion failed");
                return;
            }
            benchmark::DoNotOptimize(out->data());
        }
    }
}

// Nothing when soxr fails, so a broken setup cannot pass for a fast one.
std::optional<std::vector<float>> soxrDirect(const std::vector<float>& input)
{
    // With a single channel the interleaved format is just a contiguous run of floats, which suits
    // the planar input.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    // A new resampler for each call keeps the channels independent and puts its setup inside the
    // timed region.
    soxr_t soxr = soxr_create(fromRate, toRate, 1, &error, &io, &quality, &runtime);
    if (error)
        return std::nullopt;
    std::vector<float> output(outFrames);
    std::size_t consumed = 0, produced = 0;
    while (produced < outFrames) {
        const std::size_t left = input.size() - consumed;
        // If soxr takes every block whole, the input goes in as 1614 blocks of 16384 frames and a
        // last one of 16,224.
        const std::size_t block = left < 16384 ? left : 16384;
        std::size_t taken = 0, made = 0;
        // Once the input is used up, the null pointer tells soxr that it has ended, so it releases
        // the samples its filter still holds. The remaining capacity is passed each time, which
        // keeps it from writing past the output.
        error = soxr_process(soxr, left ? input.data() + consumed : nullptr, block, &taken,
                             output.data() + produced, outFrames - produced, &made);
        consumed += taken;
        produced += made;
        // A call may take input and yield nothing while the filter fills, so the loop gives up
        // without an error just when neither side moved.
        if (error || (!taken && !made))
            break;
    }
    // Deleted before the error check, so the failing path releases the resampler too.
    soxr_delete(soxr);
    if (error)
        return std::nullopt;
    return output;
}

void convertPeer(benchmark::State& state)
{
    const auto& channels = stereo();
    for (auto _ : state) {
        for (const auto& channel : channels) {
            auto out = soxrDirect(channel);
            if (!out) {
                state.SkipWithError("soxr failed");
                return;
            }
            benchmark::DoNotOptimize(out->data());
        }
    }
}

} // namespace

// Both sides are measured by wall clock under the same name prefix.
BENCHMARK(convertZorv)->Name("SampleRateConverter10minStereo/zorv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(convertPeer)->Name("SampleRateConverter10minStereo/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
ZORV_FIGURE_TARGET("SampleRateConverter10minStereo", 1.1);
