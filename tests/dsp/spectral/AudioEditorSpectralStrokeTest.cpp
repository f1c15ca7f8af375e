#include "dsp/spectral/AudioEditorSpectralBrush.h"
#include "dsp/spectral/AudioEditorSpectralStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zorv {
namespace {

using namespace AudioEditorSpectral;

double cellDb(const Mask& mask, int64_t column, int band)
{
    return 20.0 * std::log10(mask.values[static_cast<std::size_t>(column * bandCount + band)]);
}

float cell(const Mask& mask, int64_t column, int band)
{
    return mask.values[static_cast<std::size_t>(column * bandCount + band)];
}

TEST(AudioEditorSpectralBrush, RawValues)
{
    EXPECT_EQ(brushFromRaw("attenuate"), Brush::attenuate);
    EXPECT_EQ(brushFromRaw("accentuate"), Brush::accentuate);
    EXPECT_EQ(brushFromRaw("Attenuate"), std::nullopt);
    EXPECT_EQ(rawValue(Brush::accentuate), "accentuate");
    EXPECT_EQ(rawValue(Brush::attenuate), "attenuate");
}

TEST(AudioEditorSpectralBrush, LevelText)
{
    struct Case {
        Brush brush;
        int intensity;
        const char* text;
    };
    const Case cases[] = {
        {Brush::attenuate, 0, "0 dB"},          {Brush::attenuate, 50, "-6.0 dB"},
        {Brush::attenuate, 100, "-\u221E dB"},  {Brush::accentuate, 100, "+12.0 dB"},
        {Brush::accentuate, 1, "+0.1 dB"},      {Brush::attenuate, 1, "-0.1 dB"},
        {Brush::accentuate, 150, "+12.0 dB"},   {Brush::attenuate, 150, "-\u221E dB"},
        {Brush::accentuate, -5, "0 dB"},        {Brush::attenuate, -5, "0 dB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelText(c.brush, c.intensity), c.text) << rawValue(c.brush) << " " << c.intensity;
}

std::shared_ptr<Mask> unityMask(int64_t columns)
{
    return std::make_shared<Mask>(columns);
}

TEST(AudioEditorSpectralStroke, AttenuatingPassesEachLowerTheCentreOnce)
{
    const auto base = unityMask(40);
    Stroke stroke(base, Brush::attenuate, passGain(Brush::attenuate, 50));
    EXPECT_EQ(stroke.mask->columns(), 40);
    EXPECT_FALSE(stroke.mask->uniform);

    stroke.dab(10, 100, 3, 5);
    EXPECT_NEAR(cellDb(*stroke.mask, 10, 100), -6.0206, 0.005);
    // A following dab that reaches the same weight stays in the same pass.
    stroke.dab(10.5, 100, 3, 5);
    EXPECT_NEAR(cellDb(*stroke.mask, 10, 100), -6.0206, 0.005);
    EXPECT_EQ(cell(*base, 10, 100), 1.0f) << "a dab never changes the base";

    // Lifting the brush and painting again is a new pass.
    Stroke again(stroke.mask, Brush::attenuate, passGain(Brush::attenuate, 50));
    again.dab(10, 100, 3, 5);
    EXPECT_NEAR(cellDb(*again.mask, 10, 100), -12.0412, 0.01);
    // The raised-cosine edge is touched less than the centre; beyond the radius nothing.
    EXPECT_GT(cellDb(*again.mask, 10, 104), -12.0);
    EXPECT_LT(cellDb(*again.mask, 10, 104), 0.0);
    EXPECT_EQ(cell(*again.mask, 10, 106), 1.0f);
    EXPECT_EQ(cell(*again.mask, 14, 100), 1.0f);
}

TEST(AudioEditorSpectralStroke, ADabElsewhereEndsThePass)
{
    // A dab that reaches no cell still counts, so the next dab on the same
    // cells starts new passes there.
    for (const bool awayFirst : {false, true}) {
        Stroke stroke(unityMask(40), Brush::attenuate, 0.5f);
        stroke.dab(10, 100, 2, 2);
        if (awayFirst)
            stroke.dab(500, 100, 2, 2); // beyond the last column
        stroke.dab(10, 100, 2, 2);
        EXPECT_NEAR(cell(*stroke.mask, 10, 100), awayFirst ? 0.25f : 0.5f, 1e-6f);
        EXPECT_EQ(stroke.dabCount, awayFirst ? 3 : 2);
    }
}

TEST(AudioEditorSpectralStroke, FullIntensityAttenuationSilencesTheCentre)
{
    Stroke stroke(unityMask(10), Brush::attenuate, passGain(Brush::attenuate, 100));
    stroke.dab(5, 50, 2, 10);
    EXPECT_EQ(cell(*stroke.mask, 5, 50), 0.0f);
    // The edge is lowered by at most 96 dB.
    EXPECT_GE(cellDb(*stroke.mask, 5, 59), -96.01);
    EXPECT_LT(cellDb(*stroke.mask, 5, 59), 0.0);
}

TEST(AudioEditorSpectralStroke, AccentuationIsCappedAndRevivesSilence)
{
    auto base = unityMask(10);
    base->values[5 * 256 + 50] = 0.0f;
    base->values[5 * 256 + 52] = 0.0005f;
    Stroke stroke(base, Brush::accentuate, passGain(Brush::accentuate, 100));
    for (int pass = 0; pass < 4; ++pass) {
        stroke.dab(5, 51, 2, 4);
        stroke.dab(100, 0, 1, 1); // ends the pass
    }
    EXPECT_FLOAT_EQ(cell(*stroke.mask, 5, 51), maxGain);
    // Silent cells come back to their weight (1 at the centre), then rise.
    Stroke once(base, Brush::accentuate, passGain(Brush::accentuate, 100));
    once.dab(5, 51, 2, 4);
    EXPECT_EQ(cell(*once.mask, 5, 50), 1.0f);
    EXPECT_EQ(cell(*once.mask, 5, 52), 1.0f);
    for (float v : stroke.mask->values)
        EXPECT_LE(v, maxGain);
}

TEST(AudioEditorSpectralStroke, ClippedAtTheEdgesAndDirtyColumnsGrow)
{
    Stroke stroke(unityMask(20), Brush::attenuate, 0.5f);
    EXPECT_FALSE(stroke.dirty);
    stroke.dab(0, 255, 2.5, 3);
    EXPECT_NEAR(cell(*stroke.mask, 0, 255), 0.5f, 1e-6f);
    EXPECT_EQ(stroke.dirty, (ColumnRange{0, 3}));
    EXPECT_EQ(stroke.pending, (ColumnRange{0, 3}));

    stroke.pending.reset();
    stroke.dab(12, 0, 1.5, 3);
    EXPECT_EQ(stroke.dirty, (ColumnRange{0, 14}));
    EXPECT_EQ(stroke.pending, (ColumnRange{10, 14}));

    // Nothing painted (radius too small to reach a cell centre): no change.
    stroke.pending.reset();
    stroke.dab(5.5, 100.5, 0.1, 0.1);
    EXPECT_FALSE(stroke.pending);
    // Arguments that are not numbers paint nothing.
    stroke.dab(std::nan(""), 10, 1, 1);
    stroke.dab(1e300, -1e300, 1e300, 1);
    EXPECT_EQ(stroke.dabCount, 5);
}

} // namespace
} // namespace zorv
