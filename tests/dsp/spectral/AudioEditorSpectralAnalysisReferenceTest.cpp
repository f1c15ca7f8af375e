// The analysis against a plain restatement of what it computes: one column
// at a time, one channel at a time, every band by std::max_element or by
// interpolating two bins, every level by the logarithm. The analysis's fast
// paths (vector windowing and band maxima, the level table) must give the
// same bytes, also for audio holding infinities and NaNs. Finite stereo is
// transformed as one complex DFT of both channels, equal to the channels' own
// transforms up to rounding: there a level may lie one step off where a
// magnitude sits on the edge between two steps, and nowhere more.
#include "dsp/spectral/AudioEditorSpectralAnalysis.h"
#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/AudioEditorSpectralLevels.h"
#include "dsp/spectral/HannWindow.h"
#include "platform/numeric/RealFft.h"

#include "dsp/ops/OpsTestBuffers.h"
#include "SpectralReferenceBand.h"
#include "SpectralTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zorv::AudioEditorSpectral {
namespace {

// |X[k]|^2 of every bin k = 0 ... N/2 of the loudest channel, from the packed
// transform of each windowed channel.
std::vector<float> columnPower(const AudioEditorBuffer& audio, int64_t start, const std::vector<float>& window)
{
    const int64_t n = static_cast<int64_t>(window.size()), half = n / 2;
    const platform::RealFft fft(static_cast<int>(n));
    std::vector<float> frame(static_cast<std::size_t>(n)), real(static_cast<std::size_t>(half)),
        imag(static_cast<std::size_t>(half));
    std::vector<float> power(static_cast<std::size_t>(half + 1), 0.0f);
    for (int64_t ch = 0; ch < audio.channels; ++ch) {
        for (int64_t k = 0; k < n; ++k) {
            const int64_t f = start + k;
            frame[static_cast<std::size_t>(k)] =
                f >= 0 && f < audio.frameCount() ? audio.sample(f, ch) * window[static_cast<std::size_t>(k)] : 0.0f;
        }
        fft.forward(frame.data(), real.data(), imag.data());
        for (int64_t k = 0; k <= half; ++k) {
            float p;
            if (k == 0)
                p = real[0] * real[0];
            else if (k == half)
                p = imag[0] * imag[0];
            else
                p = real[static_cast<std::size_t>(k)] * real[static_cast<std::size_t>(k)]
                    + imag[static_cast<std::size_t>(k)] * imag[static_cast<std::size_t>(k)];
            float& slot = power[static_cast<std::size_t>(k)];
            slot = ch == 0 || p > slot ? p : slot;
        }
    }
    return power;
}

std::vector<uint8_t> referenceLevels(const State& state)
{
    const Geometry& g = state.geometry;
    const std::vector<float> window = hannWindow(static_cast<int>(g.fftSize), HannForm::Periodic);
    std::vector<uint8_t> levels;
    for (int64_t col = 0; col < g.columns; ++col) {
        const int64_t centre = static_cast<int64_t>((static_cast<double>(col) + 0.5) * static_cast<double>(g.columnFrames));
        const std::vector<float> power = columnPower(state.original, centre - g.fftSize / 2, window);
        for (int b = 0; b < bandCount; ++b)
            levels.push_back(levelOfMagnitude(referenceBand(power, b, g.sampleRate, g.fftSize)));
    }
    return levels;
}

AudioEditorBuffer withSpecials(AudioEditorBuffer audio)
{
    SampleVector samples(audio.samples().begin(), audio.samples().end());
    samples[3000] = std::numeric_limits<float>::infinity();
    samples[9001] = -std::numeric_limits<float>::infinity();
    samples[15000] = std::numeric_limits<float>::quiet_NaN();
    return AudioEditorBuffer(std::move(samples), audio.channels, audio.sampleRate);
}

TEST(AudioEditorSpectralAnalysis, SameLevelsAsThePlainComputation)
{
    struct Case {
        const char* name;
        AudioEditorBuffer audio;
        bool exact;
    };
    const Case cases[] = {
        {"stereo noise", test::noiseBuffer(12000, 2), false},
        {"mono noise", test::noiseBuffer(9000, 1, 3), true},
        {"three channels", test::noiseBuffer(7000, 3, 5), true},
        {"stereo sines at 48 kHz", test::spectralSines(11000, 48000, 1234.5, {0.5, 0.01}), false},
        {"stereo sines at 96 kHz", test::spectralSines(30000, 96000, 880.0, {0.01, 0.7}), false},
        // Columns whose transform is not finite go channel by channel.
        {"stereo with infinities and a NaN", withSpecials(test::noiseBuffer(12000, 2, 9)), true},
        {"mono with infinities and a NaN", withSpecials(test::noiseBuffer(20000, 1, 11)), true},
    };
    for (const Case& c : cases) {
        const State state(c.audio, 1);
        const std::vector<uint8_t> levels = analyze(state, 1)->levels();
        const std::vector<uint8_t> expected = referenceLevels(state);
        if (c.exact) {
            EXPECT_EQ(levels, expected) << c.name;
            continue;
        }
        ASSERT_EQ(levels.size(), expected.size()) << c.name;
        std::size_t stepOff = 0;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const int difference = std::abs(int(levels[i]) - int(expected[i]));
            ASSERT_LE(difference, 1) << c.name << ", cell " << i;
            stepOff += difference;
        }
        EXPECT_LE(stepOff, levels.size() / 100) << c.name;
    }
}

} // namespace
} // namespace zorv::AudioEditorSpectral
