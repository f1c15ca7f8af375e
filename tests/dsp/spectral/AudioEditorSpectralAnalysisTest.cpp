/*
 * Tests the spectral analysis from its grid to its finished levels. A State binds audio to a
 * Geometry, a gain mask and an id, and analyze turns it into one byte per column and band, tagged
 * with that id. The early tests pin the grid, band axis, mask, palette and magnitude-to-level
 * mapping separately. The later ones run whole analyses on sines, silence and noise, and use those
 * mappings to predict the levels.
 */
#include "dsp/spectral/AudioEditorSpectralAnalysis.h"
#include "dsp/spectral/AudioEditorSpectralLevels.h"
#include "dsp/spectral/AudioEditorSpectralPalette.h"

#include "dsp/ops/OpsTestBuffers.h"
#include "SpectralTestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace zorv {
namespace {

using namespace AudioEditorSpectral;

TEST(AudioEditorSpectralGeometry, GridOfLengthAndRate)
{
    struct Case {
        int64_t frames, rate, fftSize, hop, columnFrames, columns;
    };
    // A column is one hop wide until that would need more than 24000 columns, then it widens to
    // the rounded-up quotient. In the last case 12,288,001 / 24000 rounds up to 513 frames, and
    // 12,288,001 / 513 rounds up to 23954 columns. The 1000-frame cases sit on both sides of the
    // rate limits, 50000 and 100000, where the transform size doubles.
    const Case cases[] = {
        {441000, 44100, 2048, 512, 512, 862},               // ten seconds
        {3600LL * 48000, 48000, 2048, 512, 7200, 24000},    // one hour: at most 24000 columns
        {0, 44100, 2048, 512, 512, 1},                      // empty: still one column
        {1000, 50000, 2048, 512, 512, 2},
        {1000, 50001, 4096, 1024, 1024, 1},
        {1000, 100000, 4096, 1024, 1024, 1},
        {1000, 100001, 8192, 2048, 2048, 1},
        {24000LL * 512 + 1, 44100, 2048, 512, 513, 23954},  // just past a column per hop
    };
    for (const Case& c : cases) {
        const Geometry g(c.frames, c.rate);
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate);
        EXPECT_EQ(g.fftSize, c.fftSize);
        EXPECT_EQ(g.hop, c.hop);
        EXPECT_EQ(g.columnFrames, c.columnFrames);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.frameCount, c.frames);
        EXPECT_EQ(g.sampleRate, c.rate);
    }
}

TEST(AudioEditorSpectralGeometry, BandAxisRunsFrom40HzToNyquist)
{
    EXPECT_DOUBLE_EQ(bandFrequency(0, 44100), 40.0);
    EXPECT_NEAR(bandFrequency(255, 44100), 22050.0, 1e-6);
    EXPECT_NEAR(bandFrequency(255, 96000), 48000.0, 1e-6);
    // Below 80 Hz the axis still spans one octave.
    EXPECT_NEAR(bandFrequency(255, 100), 80.0, 1e-9);
}

TEST(AudioEditorSpectralState, IdsCountUpAndCopiesShareTheMask)
{
    const State first(test::bufferOf({0, 0, 0, 0}, 2), 7);
    const State second(test::bufferOf({0, 0}, 1), 8);
    // Ids come from one process-wide counter, so this holds only while no other State is
    // constructed between these two.
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_EQ(State::lastID.load(), second.id);
    EXPECT_EQ(first.generation, 7);
    EXPECT_EQ(first.geometry, Geometry(2, 44100));

    EXPECT_EQ(first.mask->columns(), 1);
    ASSERT_EQ(first.mask->values, std::vector<float>(256, 1.0f));
    EXPECT_EQ(first.mask->uniform, 1.0f);

    // Copying a State copies the handle to its mask, not the gains: a write through the copy shows
    // up in the original.
    State copy = first;
    copy.mask->values[3] = 0.5f;
    EXPECT_EQ(first.mask->values[3], 0.5f);
}

TEST(AudioEditorSpectralMask, UniformFollowsTheGains)
{
    Mask mask(2, std::vector<float>(512, 0.25f));
    EXPECT_FALSE(mask.uniform) << "a copied mask starts without a known uniform gain";
    mask.updateUniform();
    EXPECT_EQ(mask.uniform, 0.25f);
    // Writing to values does not by itself refresh uniform; updateUniform has to run after an
    // edit. One differing gain out of 512 is enough to clear it.
    mask.values[300] = 0.5f;
    mask.updateUniform();
    EXPECT_FALSE(mask.uniform);

    // With no columns there is no gain to report, so uniform stays unset.
    Mask empty(0);
    empty.updateUniform();
    EXPECT_FALSE(empty.uniform);

    // A copy of the wrong length is fitted to its columns.
    const Mask short_(2, std::vector<float>(10, 0.0f));
    EXPECT_EQ(short_.values.size(), 512u);
}

TEST(AudioEditorSpectralPalette, StopsAndMidpoint)
{
    EXPECT_EQ(palette()[0], (PaletteColor{0, 0, 4}));
    EXPECT_EQ(palette()[128], (PaletteColor{153, 41, 99}));
    EXPECT_EQ(palette()[255], (PaletteColor{252, 255, 164}));
}

TEST(AudioEditorSpectralAnalysis, LevelOfMagnitude)
{
    struct Case {
        float magnitude;
        int level;
    };
    // The expected levels fit a straight line in decibels, from 0 at -120 dB to 255 at 0 dB,
    // clamped at both ends. For example 0.01 is -40 dB, and 255 * 80 / 120 = 170; 0.0316 is -30
    // dB, giving 191.25 and so 191.
    const Case cases[] = {
        {1.0f, 255}, {4.0f, 255}, {0.01f, 170}, {0.0316227766f, 191}, {1e-7f, 0}, {0.0f, 0}, {-1.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelOfMagnitude(c.magnitude), c.level) << c.magnitude;
        EXPECT_EQ(LevelTable::shared().level(c.magnitude), c.level) << c.magnitude;
    }
}

TEST(AudioEditorSpectralAnalysis, LevelTableAgreesWithTheFormulaEverywhere)
{
    // Every float from 1e-8 to 2 (a step of 61 bit patterns visits every
    // bucket and both sides of every threshold many times), and the specials.
    const LevelTable& table = LevelTable::shared();
    const uint32_t last = std::bit_cast<uint32_t>(2.0f);
    // Positive floats sort in the same order as their bit patterns, so adding to the pattern walks
    // upwards through the values.
    for (uint32_t bits = std::bit_cast<uint32_t>(1e-8f); bits <= last; bits += 61) {
        const float v = std::bit_cast<float>(bits);
        ASSERT_EQ(table.level(v), levelOfMagnitude(v)) << v;
    }
    for (int k = 1; k <= 255; ++k) {
        // Just below and at each threshold.
        float low = 0.0f, high = 1.0f;
        // Bisects on bit patterns, keeping the level of low below k and that of high at least k.
        // The pattern of 1.0f is below 2^30, so 60 halvings are more than enough to leave low and
        // high as neighbouring floats. The sum of the two patterns still fits in 32 bits.
        for (int i = 0; i < 60; ++i) {
            const float mid = std::bit_cast<float>((std::bit_cast<uint32_t>(low) + std::bit_cast<uint32_t>(high)) / 2);
            (levelOfMagnitude(mid) >= k ? high : low) = mid;
        }
        EXPECT_EQ(table.level(high), levelOfMagnitude(high));
        EXPECT_EQ(table.level(low), levelOfMagnitude(low));
    }
    EXPECT_EQ(table.level(std::numeric_limits<float>::infinity()), 255);
    // A NaN compares false with everything, so the table needs a defined answer for it: the lowest
    // level.
    EXPECT_EQ(table.level(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(table.level(-0.5f), 0);
}

constexpr int64_t rate = 44100;
// Bin spacing of the 2048-point transform used at this rate, about 21.5 Hz.
constexpr double binHz = 44100.0 / 2048.0;

// The band whose bins hold bin k (k well above the interpolated low bands).
int bandOfBin(int k)
{
    // Inverts the logarithmic band axis, which runs from 40 Hz to Nyquist over bands 0 to 255. Bin
    // 100 is about 2153 Hz, 5.75 of the 9.11 octaves, which lands on band 161.
    const double octaves = std::log2(rate / 2.0 / 40.0);
    return static_cast<int>(std::lround(std::log2(k * binHz / 40.0) / octaves * 255.0));
}

// Columns whose whole window lies inside a 10 000-frame signal.
constexpr int64_t firstFull = 3, lastFull = 15;

TEST(AudioEditorSpectralAnalysis, SineOnABinCentreReadsItsLevel)
{
    struct Case {
        double amplitude;
        int level;
    };
    const Case cases[] = {{1.0, 255}, {0.01, 170}, {0.0316227766, 191}};
    for (const Case& c : cases) {
        // A whole number of bins puts the tone's peak exactly on bin 100. Between two bins the
        // peak would read low and the exact levels would not hold.
        const State state(test::spectralSines(10000, rate, 100 * binHz, {c.amplitude}), 1);
        const auto analysis = analyze(state);
        ASSERT_EQ(analysis->columns(), state.geometry.columns);
        ASSERT_EQ(analysis->levels().size(), static_cast<std::size_t>(state.geometry.columns * 256));
        // Column 3 is centred on frame 1792 and column 15 on frame 7936, so their 2048-frame
        // windows stay between frames 768 and 8960. A window reaching past the signal would take
        // in zeros and read lower.
        for (int64_t col = firstFull; col <= lastFull; ++col)
            EXPECT_EQ(analysis->level(col, bandOfBin(100)), c.level) << "column " << col << ", amplitude " << c.amplitude;
        // Far from the tone the window's leakage is far below it.
        EXPECT_LT(analysis->level(8, 20), c.level - 100);
    }
}

TEST(AudioEditorSpectralAnalysis, SilenceAndEmptyAudioReadZero)
{
    // Zero frames still make one column, so the empty case expects 256 zeros, not an empty vector;
    // 5000 frames make 10 columns.
    for (const int64_t frames : {int64_t{0}, int64_t{5000}}) {
        const State state(test::bufferOf(std::vector<float>(static_cast<std::size_t>(frames * 2), 0.0f), 2), 1);
        const auto analysis = analyze(state);
        EXPECT_EQ(analysis->stateID(), state.id);
        EXPECT_EQ(analysis->levels(), std::vector<uint8_t>(static_cast<std::size_t>(state.geometry.columns * 256), 0));
    }
}

TEST(AudioEditorSpectralAnalysis, LoudestChannelSetsEachBin)
{
    const State mono(test::spectralSines(10000, rate, 200 * binHz, {0.5}), 1);
    const State right(test::spectralSines(10000, rate, 200 * binHz, {0.0, 0.5}), 1);
    const State left(test::spectralSines(10000, rate, 200 * binHz, {0.5, 0.0}), 1);
    // The 0.1 channel carries the same tone more quietly and must lose every bin; summing or
    // averaging the channels would change the levels.
    const State third(test::spectralSines(10000, rate, 200 * binHz, {0.0, 0.1, 0.5}), 1);
    const auto expected = analyze(mono);
    EXPECT_EQ(analyze(right)->levels(), expected->levels());
    EXPECT_EQ(analyze(left)->levels(), expected->levels());
    EXPECT_EQ(analyze(third)->levels(), expected->levels());
    // Half scale is about -6 dB, or level 242. This keeps the equalities above from passing on
    // blank results.
    EXPECT_GT(expected->level(8, bandOfBin(200)), 240);
}

TEST(AudioEditorSpectralAnalysis, SameLevelsOnOneCoreAsOnAll)
{
    // 862 columns: more than 32 per worker on every core count.
    const State state(test::noiseBuffer(441000, 2), 1);
    // The comparison is byte for byte, so a column's levels must not depend on how the columns are
    // divided among workers.
    EXPECT_EQ(analyze(state, 1)->levels(), analyze(state)->levels());
}

TEST(AudioEditorSpectralAnalysis, AStaleAnalysisIsRecognisable)
{
    const State first(test::spectralSines(3000, rate, 1000, {0.5}), 1);
    const auto analysis = analyze(first);
    // The same audio in a new State gets a new id, so a stale result is told by id, not by
    // content.
    const State second(first.original, 2);
    EXPECT_EQ(analysis->stateID(), first.id);
    EXPECT_NE(analysis->stateID(), second.id);
}

} // namespace
} // namespace zorv
