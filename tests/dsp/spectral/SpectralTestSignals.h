#pragma once

#include "audio/buffer/AudioEditorBuffer.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Generated audio for the spectral engine's tests.
namespace zorv::test {

// A buffer whose channels each carry a sine of the given amplitude (0 for
// silence) at `hz`.
inline AudioEditorBuffer spectralSines(int64_t frames, int64_t rate, double hz, std::vector<double> amplitudes)
{
    const auto channels = static_cast<int64_t>(amplitudes.size());
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(f) / static_cast<double>(rate);
        for (int64_t ch = 0; ch < channels; ++ch)
            samples[static_cast<std::size_t>(f * channels + ch)] =
                static_cast<float>(amplitudes[static_cast<std::size_t>(ch)] * std::sin(phase));
    }
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

// The RMS level in dB of one channel over frames first ..< last.
inline double rmsDb(const AudioEditorBuffer& buffer, int64_t channel, int64_t first, int64_t last)
{
    double sum = 0.0;
    for (int64_t f = first; f < last; ++f) {
        const double v = buffer.sample(f, channel);
        sum += v * v;
    }
    return 10.0 * std::log10(sum / static_cast<double>(last - first));
}

} // namespace zorv::test
