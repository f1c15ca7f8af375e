#include "dsp/slicer/AudioEditorSlicer.h"

#include "dsp/ops/OpsTestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace zorv {
namespace {

using AudioEditorSlicer::Energy;
using AudioEditorSlicer::Mode;

using Slices = std::vector<FrameRange>;

void expectOrderedAndApart(const Slices& slices, int64_t frames)
{
    for (std::size_t i = 0; i < slices.size(); ++i) {
        EXPECT_LT(slices[i].lower, slices[i].upper);
        EXPECT_GE(slices[i].lower, 0);
        EXPECT_LE(slices[i].upper, frames);
        if (i > 0) {
            EXPECT_LE(slices[i - 1].upper, slices[i].lower) << "slices " << i - 1 << " and " << i << " overlap";
        }
    }
}

TEST(AudioEditorSlicerMode, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(Mode::fromRaw("transients"), Mode::transients);
    EXPECT_EQ(Mode::fromRaw("stripSilence"), Mode::stripSilence);
    EXPECT_EQ(Mode::fromRaw("grid"), Mode::grid);
    for (const char* other : {"Grid", "strip silence", "", "gridx"})
        EXPECT_FALSE(Mode::fromRaw(other)) << other;
    const auto all = Mode::allCases();
    std::unordered_set<Mode> modes(all.begin(), all.end());
    EXPECT_EQ(modes.size(), 3u);
    EXPECT_EQ((std::array<int64_t, 6>{2, 4, 8, 16, 32, 64}), AudioEditorSlicer::divisionChoices);
}

TEST(AudioEditorSlicerGrid, Divisions)
{
    struct Case {
        int64_t frames, parts, offset, percent;
        Slices expected;
    };
    const Case cases[] = {
        {1000, 4, 0, 100, {{0, 250}, {250, 500}, {500, 750}, {750, 1000}}},
        {1000, 4, 0, 50, {{0, 125}, {250, 375}, {500, 625}, {750, 875}}},
        {1000, 4, 100, 100, {{100, 350}, {350, 600}, {600, 850}, {850, 1000}}},
        {1000, 3, 0, 100, {{0, 333}, {333, 666}, {666, 1000}}},
        {1000, 4, -300, 100, {{0, 200}, {200, 450}, {450, 1000}}}, // two starts clamped onto 0: one slice
        {1000, 4, 900, 100, {{900, 1000}}},
        {1000, 4, 0, 0, {{0, 1}, {250, 251}, {500, 501}, {750, 751}}},
        {1000, 4, 0, 250, {{0, 250}, {250, 500}, {500, 750}, {750, 1000}}}, // beyond 100 %: held at whole divisions
        {5, 8, 0, 100, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {0, 4, 0, 100, {}},
        {1000, 0, 0, 100, {}},
        {1000, -2, 0, 100, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioEditorSlicer::grid(c.frames, c.parts, c.offset, c.percent), c.expected)
            << c.frames << " frames, " << c.parts << " parts, offset " << c.offset << ", " << c.percent << " %";
    }
    const Slices thousand = AudioEditorSlicer::grid(1000, 2000, 0, 100);
    ASSERT_EQ(thousand.size(), 1000u);
    for (int64_t i = 0; i < 1000; ++i)
        EXPECT_EQ(thousand[static_cast<std::size_t>(i)], (FrameRange{i, i + 1}));
    // Huge counts neither overflow nor reach past the end.
    const int64_t huge = int64_t(1) << 62;
    const Slices big = AudioEditorSlicer::grid(huge, 64, INT64_MAX, 100);
    EXPECT_TRUE(big.empty());
    expectOrderedAndApart(AudioEditorSlicer::grid(huge, 64, 12345, 100), huge);
}

TEST(AudioEditorSlicerEnergy, HopMeansOfTheLoudestChannel)
{
    // 130 stereo frames: two hops (128 and 2 frames). Left is 0.5 throughout
    // but steps to -0.5 at frame 128; right alternates 0.1 / -0.1.
    std::vector<float> values;
    for (int f = 0; f < 130; ++f) {
        values.push_back(f < 128 ? 0.5f : -0.5f);
        values.push_back(f % 2 == 0 ? 0.1f : -0.1f);
    }
    const Energy energy(test::bufferOf(values, 2));
    ASSERT_EQ(energy.hops.size(), 2u);
    ASSERT_EQ(energy.edges.size(), 2u);
    EXPECT_FLOAT_EQ(energy.hops[0], 0.25f);
    EXPECT_FLOAT_EQ(energy.hops[1], 0.25f);
    // Hop 0: right's 127 differences of 0.2 over 128 frames; left has none.
    EXPECT_FLOAT_EQ(energy.edges[0], 127.0f * 0.04f / 128.0f);
    // Hop 1 starts with the step from frame 127: left's (-1)^2 over 2 frames.
    EXPECT_FLOAT_EQ(energy.edges[1], 0.5f);

    const Energy single(test::bufferOf({0.5f}, 1));
    EXPECT_EQ(single.hops, std::vector<float>{0.25f});
    EXPECT_EQ(single.edges, std::vector<float>{0.0f});
    EXPECT_TRUE(Energy(AudioEditorBuffer()).hops.empty());
}

// Bursts of a 1 kHz tone at half scale in silence, at 48 kHz.
AudioEditorBuffer bursts(int64_t frames, std::initializer_list<FrameRange> ranges, int64_t channels = 1)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels), 0.0f);
    for (const FrameRange r : ranges) {
        for (int64_t f = r.lower; f < r.upper; ++f)
            samples[static_cast<std::size_t>(f * channels + channels - 1)] =
                0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * f / 48000.0 + 0.5));
    }
    return AudioEditorBuffer(std::move(samples), channels, 48000);
}

Slices stripSilence(const AudioEditorBuffer& b, double db, int64_t ms)
{
    return AudioEditorSlicer::detect(b, AudioEditorPeaks(b), db, ms);
}

TEST(AudioEditorSlicerStripSilence, MergesShortGapsAndPadsTheRegions)
{
    // Two 100 ms bursts 20 ms apart (the second channel sounds).
    const AudioEditorBuffer b = bursts(48000, {{10000, 14800}, {15760, 20560}}, 2);
    // 5 ms (240 frames) before, 30 ms (1440 frames) after; the region edges
    // are the first and last samples at or above the threshold.
    const Slices one = stripSilence(b, -20.0, 50);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].lower, 10000 - 240, 2);
    EXPECT_NEAR(one[0].upper, 20560 + 1440, 2);

    // A 10 ms minimum keeps them apart: the first slice's tail stops where
    // the second's pre-roll begins.
    const Slices two = stripSilence(b, -20.0, 10);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[1].lower, 15760 - 240, 2);
    EXPECT_EQ(two[0].upper, two[1].lower);
    expectOrderedAndApart(two, b.frameCount());
}

TEST(AudioEditorSlicerStripSilence, EdgesOfTheBuffer)
{
    // A burst from frame 0 and one to the very end: pre-roll and tail are cut
    // to the buffer.
    const Slices slices = stripSilence(bursts(20000, {{0, 2000}, {18000, 20000}}), -20.0, 50);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].lower, 0);
    EXPECT_EQ(slices[1].upper, 20000);
}

TEST(AudioEditorSlicerStripSilence, NothingForSilenceShortBlipsOrForeignPeaks)
{
    const AudioEditorBuffer blip = bursts(20000, {{5000, 5080}}); // under 2 ms
    EXPECT_TRUE(stripSilence(blip, -20.0, 50).empty());
    EXPECT_TRUE(stripSilence(bursts(20000, {}), -20.0, 50).empty());
    EXPECT_TRUE(stripSilence(AudioEditorBuffer(), -20.0, 50).empty());
    const AudioEditorBuffer sound = bursts(20000, {{5000, 9000}});
    EXPECT_EQ(stripSilence(sound, -20.0, 50).size(), 1u);
    EXPECT_TRUE(stripSilence(sound, -3.0, 50).empty()); // louder than the burst
    // Peaks of another buffer: other channel count, other length.
    EXPECT_TRUE(AudioEditorSlicer::detect(sound, AudioEditorPeaks(bursts(20000, {{5000, 9000}}, 2)), -20, 50).empty());
    EXPECT_TRUE(AudioEditorSlicer::detect(sound, AudioEditorPeaks(bursts(2000, {{0, 900}})), -20, 50).empty());
}

// Clicks (a 1 ms decaying buzz) every `every` frames from `first`, at 48 kHz.
AudioEditorBuffer clickTrain(int64_t frames, int64_t first, int64_t every, int64_t channels = 2)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels), 0.0f);
    for (int64_t click = first; click < frames; click += every) {
        for (int64_t k = 0; k < 48 && click + k < frames; ++k) {
            const float v = 0.8f * std::exp(-static_cast<float>(k) / 8.0f) * (k % 2 == 0 ? 1.0f : -1.0f);
            for (int64_t c = 0; c < channels; ++c)
                samples[static_cast<std::size_t>((click + k) * channels + c)] = v;
        }
    }
    return AudioEditorBuffer(std::move(samples), channels, 48000);
}

Slices transients(const AudioEditorBuffer& b, int64_t sensitivity, int64_t preRollMs, int64_t tailDb = -24,
                  int64_t percent = 100)
{
    return AudioEditorSlicer::transients(b, Energy(b), sensitivity, preRollMs, tailDb, percent);
}

TEST(AudioEditorSlicerTransients, OneSlicePerClick)
{
    const AudioEditorBuffer b = clickTrain(48000, 500, 4800);
    const Slices slices = transients(b, 50, 5);
    ASSERT_EQ(slices.size(), 10u);
    for (std::size_t i = 0; i < slices.size(); ++i)
        EXPECT_EQ(slices[i].lower, 500 + 4800 * static_cast<int64_t>(i) - 240) << "slice " << i;
    expectOrderedAndApart(slices, b.frameCount());

    // Half the length: each slice keeps half of what it had.
    const Slices halves = transients(b, 50, 5, -24, 50);
    ASSERT_EQ(halves.size(), slices.size());
    for (std::size_t i = 0; i < slices.size(); ++i)
        EXPECT_NEAR(halves[i].count(), slices[i].count() / 2.0, 1.0);
}

TEST(AudioEditorSlicerTransients, LongPreRollCutsThePreviousSliceShort)
{
    const AudioEditorBuffer b = clickTrain(48000, 9000, 4800);
    const Slices slices = transients(b, 50, 150);
    ASSERT_EQ(slices.size(), 9u);
    EXPECT_EQ(slices[0].lower, 9000 - 7200);
    for (std::size_t i = 1; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].lower, 9000 + 4800 * static_cast<int64_t>(i) - 7200);
        EXPECT_EQ(slices[i - 1].upper, slices[i].lower);
    }
    expectOrderedAndApart(slices, b.frameCount());
}

TEST(AudioEditorSlicerTransients, SensitivitySetsTheRiseNeeded)
{
    // Noise that steps up by 10 dB half-way: only a threshold of at most
    // 10 dB finds the step, and the steady start is no onset.
    AudioEditorBuffer b = test::noiseBuffer(48000, 1, 5);
    SampleVector& s = b.mutableSamples();
    for (std::size_t f = 0; f < s.size(); ++f)
        s[f] *= f < 24000 ? 0.05f : 0.05f * std::sqrt(10.0f);
    struct Case {
        int64_t sensitivity;
        std::size_t slices;
    };
    for (const Case c : {Case{0, 0}, Case{50, 0}, Case{90, 1}, Case{100, 1}}) {
        const Slices slices = transients(b, c.sensitivity, 0);
        ASSERT_EQ(slices.size(), c.slices) << "sensitivity " << c.sensitivity;
        if (!slices.empty()) {
            EXPECT_NEAR(slices[0].lower, 24000, 5 * 128);
        }
    }
}

TEST(AudioEditorSlicerTransients, NothingForSilenceOrForeignEnergies)
{
    const AudioEditorBuffer silent(SampleVector(96000, 0.0f), 2, 48000);
    EXPECT_TRUE(transients(silent, 100, 5).empty());
    EXPECT_TRUE(transients(AudioEditorBuffer(), 100, 5).empty());
    const AudioEditorBuffer clicks = clickTrain(48000, 500, 4800);
    const Energy other(clickTrain(40000, 500, 4800));
    EXPECT_TRUE(AudioEditorSlicer::transients(clicks, other, 50, 5, -24, 100).empty());
    EXPECT_TRUE(AudioEditorSlicer::transients(clicks, Energy(), 50, 5, -24, 100).empty());
}

} // namespace
} // namespace zorv
