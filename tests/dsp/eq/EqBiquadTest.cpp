#include "dsp/eq/EqBiquad.h"

#include "dsp/eq/EqSettings.h"

#include <gtest/gtest.h>

using namespace zorv;

namespace {

const EqBandKind allKinds[] = {EqBandKind::lowShelf, EqBandKind::peak, EqBandKind::highShelf};

} // namespace

TEST(EqBiquad, DefaultIsTheIdentitySection)
{
    const EqBiquad identity;
    EXPECT_EQ(identity, EqBiquad(1, 0, 0, 0, 0));
    EXPECT_EQ(identity.magnitudeDb(1234, 48000), 0);
}

TEST(EqBiquad, BandIndicesMapToKinds)
{
    EXPECT_EQ(eqBandKind(0), EqBandKind::lowShelf);
    EXPECT_EQ(eqBandKind(1), EqBandKind::peak);
    EXPECT_EQ(eqBandKind(2), EqBandKind::peak);
    EXPECT_EQ(eqBandKind(3), EqBandKind::highShelf);
}

TEST(EqBiquad, ZeroDbBandsAreFlatForEveryKind)
{
    for (EqBandKind kind : allKinds) {
        for (double fc : {30.0, 1000.0, 15000.0}) {
            const EqBiquad section(kind, fc, 0, 2.5, 48000);
            for (double f : {10.0, 100.0, 999.0, 5000.0, 23999.0})
                EXPECT_NEAR(section.magnitudeDb(f, 48000), 0, 1e-9) << int(kind) << " at " << fc << " Hz, " << f;
        }
    }
}

// The reference figures: +6 dB at 1 kHz, Q 1, 48 kHz.
TEST(EqBiquad, SixDbBandsMeasureWhatTheyPromise)
{
    const EqBiquad peak(EqBandKind::peak, 1000, 6, 1, 48000);
    EXPECT_NEAR(peak.magnitudeDb(1000, 48000), 6.0, 0.01);
    EXPECT_NEAR(peak.magnitudeDb(20, 48000), 0.0, 0.05);
    EXPECT_NEAR(peak.magnitudeDb(23000, 48000), 0.0, 0.05);

    const EqBiquad low(EqBandKind::lowShelf, 1000, 6, 1, 48000);
    EXPECT_NEAR(low.magnitudeDb(1000, 48000), 3.0, 0.01);
    EXPECT_NEAR(low.magnitudeDb(20, 48000), 6.0, 0.01);
    EXPECT_NEAR(low.magnitudeDb(23900, 48000), 0.0, 0.01);

    const EqBiquad high(EqBandKind::highShelf, 1000, 6, 1, 48000);
    EXPECT_NEAR(high.magnitudeDb(1000, 48000), 3.0, 0.01);
    EXPECT_NEAR(high.magnitudeDb(23900, 48000), 6.0, 0.01);
    EXPECT_NEAR(high.magnitudeDb(20, 48000), 0.0, 0.01);
}

// The matched design keeps a band's gain at its frequency and at DC even
// close to Nyquist, where a plain bilinear design would squeeze the band;
// a shelf measures half its gain at its corner whatever its Q.
TEST(EqBiquad, BandsKeepTheirGainsNearNyquist)
{
    struct Case {
        EqBandKind kind;
        double atCentre, atDc;
    };
    const Case cases[] = {
        {EqBandKind::peak, -9, 0},
        {EqBandKind::lowShelf, -4.5, -9},
        {EqBandKind::highShelf, -4.5, 0},
    };
    for (const Case& c : cases) {
        const EqBiquad section(c.kind, 16000, -9, 2, 44100);
        EXPECT_NEAR(section.magnitudeDb(16000, 44100), c.atCentre, 1e-6) << int(c.kind);
        EXPECT_NEAR(section.magnitudeDb(0, 44100), c.atDc, 1e-6) << int(c.kind);
    }
}

// A peak's Q is scaled by peakQToRbj: with the user's Q 1 the half-gain
// points of a +12 dB peak lie where the prototype with Q 1/sqrt(2) puts them,
// at 0.518 and 1.932 times the centre.
TEST(EqBiquad, PeakQIsScaledBeforeDesign)
{
    const EqBiquad peak(EqBandKind::peak, 1000, 12, 1, 48000);
    EXPECT_NEAR(peak.magnitudeDb(517.6, 48000), 6.0, 0.1);
    EXPECT_NEAR(peak.magnitudeDb(1931.9, 48000), 6.0, 0.1);
    // Shelves take the Q as it is: the same Q on a shelf is not scaled.
    EXPECT_NE(EqBiquad(EqBandKind::peak, 1000, 6, 0.02, 48000), EqBiquad(EqBandKind::peak, 1000, 6, 0.01, 48000));
    EXPECT_EQ(EqBiquad(EqBandKind::lowShelf, 1000, 6, 0.005, 48000),
              EqBiquad(EqBandKind::lowShelf, 1000, 6, 0.01, 48000));
}

TEST(EqBiquad, DesignsConditionFrequencyRateAndQ)
{
    struct Case {
        const char* what;
        double freq, q, rate;
        double sameFreq, sameQ, sameRate;
    };
    const Case cases[] = {
        {"0 Hz is designed at 1 Hz", 0, 1, 48000, 1, 1, 48000},
        {"-50 Hz is designed at 1 Hz", -50, 1, 48000, 1, 1, 48000},
        {"above 0.45 fs is designed at 0.45 fs", 30000, 1, 48000, 21600, 1, 48000},
        {"rate 0 designs for 44100 Hz", 1000, 1, 0, 1000, 1, 44100},
        {"rate 0 caps at 19845 Hz", 25000, 1, 0, 19845, 1, 44100},
        {"Q 0 is designed as 0.01", 1000, 0, 48000, 1000, 0.01, 48000},
        {"negative Q is designed as 0.01", 1000, -3, 48000, 1000, 0.01, 48000},
    };
    for (const Case& c : cases) {
        for (EqBandKind kind : {EqBandKind::lowShelf, EqBandKind::highShelf}) {
            EXPECT_EQ(EqBiquad(kind, c.freq, 5, c.q, c.rate), EqBiquad(kind, c.sameFreq, 5, c.sameQ, c.sameRate))
                << c.what;
        }
        EXPECT_EQ(EqBiquad::lowCutStage(c.freq, c.q, c.rate), EqBiquad::lowCutStage(c.sameFreq, c.sameQ, c.sameRate))
            << c.what;
        EXPECT_EQ(EqBiquad::highCutStage(c.freq, c.q, c.rate),
                  EqBiquad::highCutStage(c.sameFreq, c.sameQ, c.sameRate))
            << c.what;
    }
    // A peak's Q is scaled first, then held to 0.01.
    EXPECT_EQ(EqBiquad(EqBandKind::peak, 1000, 5, 0, 48000),
              EqBiquad(EqBandKind::peak, 1000, 5, 0.01 / EqSettings::peakQToRbj / 2, 48000));
}

TEST(EqBiquad, MagnitudeIsMinus300WhereTheNumeratorVanishes)
{
    const EqBiquad highPass = EqBiquad::lowCutStage(100, 0.7071067811865476, 48000);
    EXPECT_EQ(highPass.magnitudeDb(0, 48000), -300);
    const EqBiquad lowPass = EqBiquad::highCutStage(1000, 0.7071067811865476, 48000);
    EXPECT_EQ(lowPass.magnitudeDb(24000, 48000), -300);
    // A numerator that is there over a vanishing denominator reads 0.
    EXPECT_EQ(EqBiquad(1, 0, 0, -2, 1).magnitudeDb(0, 48000), 0);
}
