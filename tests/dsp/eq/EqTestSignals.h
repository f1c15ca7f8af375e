#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

// Signals and level measurements shared by the equaliser tests.
namespace zorv::test {

// An interleaved sine of the same phase in every channel.
inline std::vector<float> sine(double hz, double rate, int64_t frames, int64_t channels = 1, double amplitude = 0.5)
{
    std::vector<float> out(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * f / rate));
        for (int64_t c = 0; c < channels; ++c)
            out[f * channels + c] = v;
    }
    return out;
}

inline std::vector<float> noise(int64_t samples, unsigned seed = 11)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> out(static_cast<std::size_t>(samples));
    for (float& s : out)
        s = value(random);
    return out;
}

// RMS of channel `channel` over frames [first, end).
inline double rms(const std::vector<float>& x, int64_t first, int64_t end, int64_t channels = 1, int64_t channel = 0)
{
    double sum = 0;
    for (int64_t f = first; f < end; ++f)
        sum += double(x[f * channels + channel]) * x[f * channels + channel];
    return std::sqrt(sum / double(end - first));
}

// The level of `out` against `in` over the same frames, in dB.
inline double gainDb(const std::vector<float>& in, const std::vector<float>& out, int64_t first, int64_t end,
                     int64_t channels = 1, int64_t channel = 0)
{
    return 20 * std::log10(rms(out, first, end, channels, channel) / rms(in, first, end, channels, channel));
}

} // namespace zorv::test
