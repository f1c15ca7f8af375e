#include "dsp/ops/AudioEditorOps.h"

#include "OpsTestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

using namespace zorv;
using test::bufferOf;
using test::valuesOf;

namespace {

double sine(double hz, double amplitude, int64_t frame, int64_t rate)
{
    return amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) / static_cast<double>(rate));
}

// Channel c of every frame is a sine of tones[c] hertz at amplitude 0.5.
AudioEditorBuffer sines(const std::vector<double>& tones, int64_t frames, int64_t rate)
{
    const int64_t channels = static_cast<int64_t>(tones.size());
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] =
                static_cast<float>(sine(tones[static_cast<std::size_t>(c)], 0.5, f, rate));
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

// Level of one channel over frames [begin, end), in dB relative to full scale.
double rmsDb(const AudioEditorBuffer& buffer, int64_t channel, int64_t begin, int64_t end)
{
    double sum = 0.0;
    for (int64_t f = begin; f < end; ++f)
        sum += static_cast<double>(buffer.sample(f, channel)) * buffer.sample(f, channel);
    return 10.0 * std::log10(sum / static_cast<double>(end - begin));
}

} // namespace

TEST(AudioEditorOpsWithSampleRate, KeepsEachChannelsFrequencyAndLevel)
{
    struct Case {
        std::vector<double> tones; // one per channel
        int64_t from, to;
    };
    const Case cases[] = {
        {{1000.0, 441.0}, 44100, 48000}, // CD rate to DVD rate: one second, 44,100 to 48,000 frames
        {{1000.0, 441.0}, 48000, 44100},
        {{441.0, 1000.0, 3000.0}, 48000, 16000},
        {{1000.0}, 48000, 32000}, // mono is read where it lies
    };
    for (const Case& c : cases) {
        const AudioEditorBuffer in = sines(c.tones, c.from, c.from);
        const AudioEditorBuffer out = AudioEditorOps::withSampleRate(in, c.to);
        SCOPED_TRACE(testing::Message() << c.tones.size() << " channels, " << c.from << " to " << c.to);
        ASSERT_EQ(out.frameCount(), c.to);
        EXPECT_EQ(out.channels, static_cast<int64_t>(c.tones.size()));
        EXPECT_EQ(out.sampleRate, c.to);
        // Away from the ends, where the filter has no input beyond the edge,
        // every sample sits on its channel's tone sampled at the new rate:
        // right frequency, level and phase, and no channel leaks into another.
        const int64_t margin = c.to / 40;
        for (int64_t ch = 0; ch < out.channels; ++ch) {
            const double hz = c.tones[static_cast<std::size_t>(ch)];
            double worst = 0.0;
            for (int64_t f = margin; f < c.to - margin; ++f)
                worst = std::max(worst, std::fabs(out.sample(f, ch) - sine(hz, 0.5, f, c.to)));
            EXPECT_LT(worst, 1e-3) << "channel " << ch;
            EXPECT_NEAR(rmsDb(out, ch, margin, c.to - margin), rmsDb(in, ch, margin, c.from - margin), 0.1)
                << "channel " << ch;
        }
    }
}

TEST(AudioEditorOpsWithSampleRate, FrameCountRoundsHalvesAwayFromZero)
{
    struct Case {
        int64_t frames, from, to, expected;
    };
    for (const Case& c : {Case{44100, 44100, 48000, 48000}, Case{48000, 48000, 44100, 44100},
                          Case{3, 2, 1, 2},      // 1.5 frames rounds up
                          Case{5, 4, 1, 1},      // 1.25 frames rounds down
                          Case{2, 48000, 8000, 1}}) { // never fewer than one frame
        const AudioEditorBuffer in(SampleVector(static_cast<std::size_t>(c.frames * 2), 0.25f), 2, c.from);
        const AudioEditorBuffer out = AudioEditorOps::withSampleRate(in, c.to);
        EXPECT_EQ(out.frameCount(), c.expected) << c.frames << " frames, " << c.from << " to " << c.to;
        EXPECT_EQ(out.sampleRate, c.to);
    }
}

TEST(AudioEditorOpsWithSampleRate, SameRateOrTooShortReturnsTheBufferItself)
{
    const AudioEditorBuffer buffer = test::noiseBuffer(100, 2);
    EXPECT_TRUE(AudioEditorOps::withSampleRate(buffer, 48000).sharesStorageWith(buffer));
    const AudioEditorBuffer single = bufferOf({0.5f, -0.5f}, 2, 44100);
    EXPECT_TRUE(AudioEditorOps::withSampleRate(single, 48000).sharesStorageWith(single));
    const AudioEditorBuffer empty;
    EXPECT_TRUE(AudioEditorOps::withSampleRate(empty, 48000).sharesStorageWith(empty));
}

TEST(AudioEditorOpsWithSampleRate, AbsurdRatesNeitherCrashNorAllocateWildly)
{
    const AudioEditorBuffer buffer = test::noiseBuffer(100, 1);
    // A rate below 1 counts as 1 hertz: one frame is left.
    const AudioEditorBuffer low = AudioEditorOps::withSampleRate(buffer, -5);
    EXPECT_EQ(low.sampleRate, 1);
    EXPECT_EQ(low.frameCount(), 1);
    EXPECT_THROW(AudioEditorOps::withSampleRate(buffer, std::numeric_limits<int64_t>::max()), std::length_error);
}

TEST(AudioEditorOpsBandLimited, AnswersExactlyCountFramesOrNothing)
{
    const std::vector<float> channel(1000, 0.25f);
    for (int64_t count : {1, 500, 1088, 5000}) {
        const auto out = AudioEditorOps::bandLimited(channel, 44100, 48000, count);
        ASSERT_TRUE(out.has_value()) << count;
        EXPECT_EQ(static_cast<int64_t>(out->size()), count);
    }
    EXPECT_FALSE(AudioEditorOps::bandLimited(channel, 44100, 48000, 0));
    EXPECT_FALSE(AudioEditorOps::bandLimited(channel, 44100, 48000, -3));
    EXPECT_FALSE(AudioEditorOps::bandLimited({}, 44100, 48000, 10));
    EXPECT_FALSE(AudioEditorOps::bandLimited(channel, 0, 48000, 10));
}

TEST(AudioEditorOpsResampled, CatmullRomBetweenNeighbours)
{
    const std::vector<float> ramp{0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(AudioEditorOps::resampled(ramp, 1.0), ramp); // t = 0 at every sample

    // Half steps: the cubic follows a straight line exactly in the middle and
    // bends where the clamped edge repeats the first or last sample.
    const std::vector<float> halves = AudioEditorOps::resampled(ramp, 0.5);
    ASSERT_EQ(halves.size(), 16u);
    EXPECT_FLOAT_EQ(halves[0], 0.0f);
    EXPECT_FLOAT_EQ(halves[1], 0.4375f); // y-1 is clamped to y0 = 0
    EXPECT_FLOAT_EQ(halves[5], 2.5f);
    EXPECT_FLOAT_EQ(halves[15], 7.0625f);

    // A peak between two steps of 1.5: round(8 / 1.5) = 5 samples.
    const std::vector<float> stretched = AudioEditorOps::resampled(ramp, 1.5);
    ASSERT_EQ(stretched.size(), 5u);
    EXPECT_FLOAT_EQ(stretched[1], 1.5f);
}

TEST(AudioEditorOpsResampled, DegenerateInputsComeBackUnchanged)
{
    const std::vector<float> pair{0.5f, -0.5f};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double step : {0.0, -1.0, nan, inf})
        EXPECT_EQ(AudioEditorOps::resampled(pair, step), pair) << step;
    EXPECT_EQ(AudioEditorOps::resampled(std::vector<float>{0.3f}, 0.5), std::vector<float>{0.3f});
    EXPECT_EQ(AudioEditorOps::resampled(pair, 100.0).size(), 1u); // at least one sample
    EXPECT_THROW(AudioEditorOps::resampled(pair, 1e-300), std::length_error);
}

TEST(AudioEditorOpsResampledChannels, FallsBackToTheCubicWhenNoConverterCanBeMade)
{
    const std::vector<float> ramp{0, 1, 2, 3};
    // A rate that is not a number makes no converter: the cubic runs with the
    // step it was given, on every channel.
    const auto out = AudioEditorOps::resampledChannels({ramp, ramp}, std::numeric_limits<double>::quiet_NaN(), 1.0,
                                                       99, 0.5);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], AudioEditorOps::resampled(ramp, 0.5));
    EXPECT_EQ(out[1], out[0]);
}
