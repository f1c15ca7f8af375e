/*
 * Checks render(), which applies a mask of gains per column and band to the audio held in a State
 * and returns the passed buffer with only the samples under the given column range replaced. The
 * tests pass a buffer of one constant, or the original audio, so that samples left alone can be
 * told from rewritten ones. Gains written straight into a State's mask are followed by
 * updateUniform() before rendering, because that mask starts out marked as uniform 1.
 */
#include "dsp/spectral/AudioEditorSpectralResynthesis.h"
#include "dsp/spectral/AudioEditorSpectralStroke.h"

#include "dsp/ops/OpsTestBuffers.h"
#include "SpectralTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zorv {
namespace {

using namespace AudioEditorSpectral;

// Ten seconds at 44100 Hz: N 2048, hop 512, a column per hop, 862 columns.
AudioEditorBuffer tenSeconds(int64_t channels = 2)
{
    AudioEditorBuffer noise = test::noiseBuffer(441000, channels);
    noise.sampleRate = 44100;
    return noise;
}

AudioEditorBuffer filled(const AudioEditorBuffer& like, float value)
{
    return AudioEditorBuffer(SampleVector(static_cast<std::size_t>(like.sampleCount()), value), like.channels,
                             like.sampleRate);
}

// Writes the values only and leaves the mask's uniform as it was. The column must lie inside the
// mask, since nothing is clamped here.
void setColumn(Mask& mask, int64_t column, float gain)
{
    std::fill_n(mask.values.begin() + column * bandCount, bandCount, gain);
}

TEST(AudioEditorSpectralRender, UnityGainsGiveTheUneditedSamplesExactly)
{
    const State state(tenSeconds(), 1);
    const Mask& uniform = *state.mask; // uniform 1
    const Mask scanned(state.geometry.columns, uniform.values); // uniform unknown
    for (const Mask* mask : {&uniform, &scanned}) {
        EXPECT_EQ(render(state, *mask, {0, state.geometry.columns - 1}, filled(state.original, 0.0f)), state.original);
        // A range: its samples come from the unedited audio, the rest stays.
        const AudioEditorBuffer out = render(state, *mask, {100, 120}, filled(state.original, 3.0f));
        for (int64_t f = 0; f < out.frameCount(); ++f) {
            // Column c is read by frames c + 1 and c + 2, so columns 100 ... 120 reach frames 101
            // ... 122. Those cover samples 101 x 512 - 1536 = 50176 up to 122 x 512 + 512 = 62976,
            // the two bounds here.
            const bool inside = f >= 100 * 512 - 1024 && f < 123 * 512;
            ASSERT_EQ(out.sample(f, 1), inside ? state.original.sample(f, 1) : 3.0f) << "frame " << f;
        }
    }
}

TEST(AudioEditorSpectralRender, OneColumnRewritesOnlyTheSamplesItInfluences)
{
    const State state(tenSeconds(), 1);
    setColumn(*state.mask, 100, 0.5f);
    state.mask->updateUniform();
    // Column 100 is read by frames 101 and 102 (centres at columns 99.5 and
    // 100.5); they cover samples 101 x 512 - 1536 ..< 102 x 512 + 512.
    const int64_t s0 = 50176, s1 = 52736;
    const AudioEditorBuffer out = render(state, *state.mask, {100, 100}, filled(state.original, 7.0f));
    int64_t changedFromOriginal = 0;
    for (int64_t f = 0; f < out.frameCount(); ++f) {
        for (int64_t ch = 0; ch < 2; ++ch) {
            if (f < s0 || f >= s1)
                ASSERT_EQ(out.sample(f, ch), 7.0f) << "frame " << f;
            else
                changedFromOriginal += out.sample(f, ch) != state.original.sample(f, ch);
        }
    }
    // At least nine tenths of the 2 x 2560 samples must differ, more than 4608, as a few may round
    // to their old value.
    EXPECT_GT(changedFromOriginal, 2 * (s1 - s0) * 9 / 10);

    // The same samples as a render of every column, and the same again.
    const AudioEditorBuffer whole = render(state, *state.mask, {0, 861}, state.original, 1);
    const AudioEditorBuffer column = render(state, *state.mask, {100, 100}, state.original, 1);
    // Exact equality holds because both renders use one worker; a partial render must not depend
    // on how many columns were asked for.
    EXPECT_EQ(column, whole);
    EXPECT_EQ(render(state, *state.mask, {100, 100}, state.original, 1), column);
}

TEST(AudioEditorSpectralRender, SilentGainsGiveDigitalSilence)
{
    const State state(tenSeconds(1), 1);
    Mask mask(state.geometry.columns, std::vector<float>(state.mask->values.size(), 1.0f));
    for (int64_t c = 50; c <= 150; ++c)
        setColumn(mask, c, 0.0f);
    const AudioEditorBuffer out = render(state, mask, {50, 150}, state.original);
    // Frame f's centre is at column f - 1.5, so frames 52 ... 151 read only
    // silent columns and cover alone the samples 52 x 512 ..< 149 x 512.
    for (int64_t f = 52 * 512; f < 149 * 512; ++f)
        ASSERT_EQ(out.sample(f, 0), 0.0f) << "frame " << f;
    // Sample 26024 lies under frames 50 and 51, which still read columns 48 and 49 at gain 1, so
    // the noise is not yet silent there.
    EXPECT_NE(out.sample(52 * 512 - 600, 0), 0.0f);

    Mask silent(state.geometry.columns, std::vector<float>(state.mask->values.size(), 0.0f));
    // Marks the mask as uniform 0, so this covers a known uniform gain other than 1.
    silent.updateUniform();
    EXPECT_EQ(render(state, silent, {0, 861}, state.original), filled(state.original, 0.0f));
}

TEST(AudioEditorSpectralRender, AttenuatedToneLosesSixDecibelsPerPass)
{
    // A tone on a bin centre, painted along its whole length at intensity 50.
    const double hz = 100 * 44100.0 / 2048.0;
    const State state(test::spectralSines(88200, 44100, hz, {0.5}), 1);
    // The tone's place on the logarithmic band scale from 40 Hz to 22050 Hz: about 2153.3 Hz lands
    // close to band 161.
    const double band = std::log2(hz / 40.0) / std::log2(22050.0 / 40.0) * 255.0;
    std::shared_ptr<Mask> mask = state.mask;
    AudioEditorBuffer audio = state.original;
    const double before = test::rmsDb(state.original, 0, 20000, 60000);
    for (int pass = 1; pass <= 2; ++pass) {
        // A new Stroke is a new pass over the previous mask. Within one stroke the overlapping
        // dabs lower the centre only once, so the gain there is 0.5 after the first pass and 0.25
        // after the second.
        Stroke stroke(mask, Brush::attenuate, passGain(Brush::attenuate, 50));
        for (int64_t c = 0; c < state.geometry.columns; ++c)
            stroke.dab(static_cast<double>(c), band, 3, 20);
        stroke.mask->updateUniform();
        // The mask holds the gains of both passes and is applied to the State's original audio,
        // not to the already lowered `audio`. The second pass therefore ends at -12.04 dB;
        // filtering the result again would give about -18 dB.
        audio = render(state, *stroke.mask, *stroke.dirty, audio);
        EXPECT_NEAR(test::rmsDb(audio, 0, 20000, 60000) - before, -6.0206 * pass, 0.02) << "pass " << pass;
        mask = stroke.mask;
    }
}

TEST(AudioEditorSpectralRender, WorkersAgreeAndMismatchesChangeNothing)
{
    const State state(tenSeconds(), 1);
    // Gains cycle through 0.25, 0.75 and 1.25, so neighbouring columns always differ.
    for (int64_t c = 0; c < state.geometry.columns; ++c)
        setColumn(*state.mask, c, 0.25f + 0.5f * static_cast<float>(c % 3));
    state.mask->updateUniform();
    const AudioEditorBuffer one = render(state, *state.mask, {10, 800}, state.original, 1);
    const AudioEditorBuffer all = render(state, *state.mask, {10, 800}, state.original);
    EXPECT_EQ(render(state, *state.mask, {10, 800}, state.original), all) << "independent of scheduling";
    // Another number of workers may change the rounding, hence a tolerance here, while repeated
    // runs with the same setting must match exactly.
    for (int64_t i = 0; i < one.sampleCount(); ++i)
        ASSERT_NEAR(one.samples()[static_cast<std::size_t>(i)], all.samples()[static_cast<std::size_t>(i)], 1e-5f);

    // Buffers that don't fit the State come back sharing their storage. One frame fewer still
    // makes 862 columns, so comparing column counts alone would not notice it.
    const AudioEditorBuffer mono = test::noiseBuffer(441000, 1);
    const AudioEditorBuffer shorter = test::noiseBuffer(440999, 2);
    EXPECT_TRUE(render(state, *state.mask, {0, 861}, mono).sharesStorageWith(mono));
    EXPECT_TRUE(render(state, *state.mask, {0, 861}, shorter).sharesStorageWith(shorter));
    // The range 0 ... 860 fits this mask, so it is the mask's own column count, one short of 862,
    // that makes render() return its input.
    const Mask otherColumns(861);
    EXPECT_TRUE(render(state, otherColumns, {0, 860}, state.original).sharesStorageWith(state.original));
    // Columns beyond the mask influence nothing.
    EXPECT_TRUE(render(state, *state.mask, {900, 950}, state.original).sharesStorageWith(state.original));

    const State empty(AudioEditorBuffer(SampleVector(), 2, 44100), 1);
    const AudioEditorBuffer nothing(SampleVector(), 2, 44100);
    EXPECT_TRUE(render(empty, *empty.mask, {0, 0}, nothing).sharesStorageWith(nothing));
}

} // namespace
} // namespace zorv
