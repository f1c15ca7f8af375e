#pragma once

// Generated test audio for benchmarks that need long or musical input.

#include "audio/buffer/AudioEditorBuffer.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace zorv::bench {

// Interleaved stereo music of `frames` frames at `rate` hertz, the same on
// every call: a C major chord (each note with a few harmonics, the two
// channels voiced a little apart) struck as eighth notes at 120 beats per
// minute with a short decay, over a soft bass note on each beat and a trace
// of noise. Rhythm, pitch and stereo all matter to a time stretch, so each
// of them can be heard in a render.
inline std::vector<float> musicalStereo(int64_t frames, double rate)
{
    constexpr double notes[] = {261.63, 329.63, 392.00};
    constexpr double bass = 65.41;
    const double eighth = rate * 0.25;
    std::vector<float> out(static_cast<std::size_t>(frames * 2));
    uint32_t noise = 0x9E3779B9u;
    for (int64_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        const double sinceStrike = std::fmod(static_cast<double>(f), eighth) / rate;
        const double sinceBeat = std::fmod(static_cast<double>(f), 2 * eighth) / rate;
        const double envelope = std::exp(-sinceStrike * 9.0);
        double left = 0.0, right = 0.0;
        for (int i = 0; i < 3; ++i) {
            for (int harmonic = 1; harmonic <= 4; ++harmonic) {
                const double phase = 2 * std::numbers::pi * notes[i] * harmonic * t;
                const double level = 0.08 / harmonic;
                left += level * std::sin(phase) * (i == 2 ? 0.6 : 1.0);
                right += level * std::sin(phase + 0.3 * i) * (i == 0 ? 0.6 : 1.0);
            }
        }
        const double low = 0.25 * std::sin(2 * std::numbers::pi * bass * t) * std::exp(-sinceBeat * 4.0);
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / static_cast<double>(1u << 24) - 0.5) * 0.004;
        out[static_cast<std::size_t>(2 * f)] = static_cast<float>(left * envelope + low + hiss);
        out[static_cast<std::size_t>(2 * f + 1)] = static_cast<float>(right * envelope + low - hiss);
    }
    return out;
}

// Interleaved noise from a small xorshift generator, the same on every call:
// no block is constant and the extremes move all the time. Samples lie within
// -scale ... scale. Generating an hour takes a few seconds: keep it outside
// the timed region (a function-local static in the benchmark).
inline AudioEditorBuffer noiseBuffer(int64_t frames, int64_t channels, int64_t rate, float scale = 1.0f)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    uint32_t state = 0x2545F491u;
    for (float& s : samples) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        s = static_cast<float>(static_cast<int32_t>(state)) * (scale / 2147483648.0f);
    }
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

} // namespace zorv::bench
