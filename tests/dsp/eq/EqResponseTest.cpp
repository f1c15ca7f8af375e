/*
 * Checks the equaliser's response curve, in dB at one frequency at a time: the low cut, the high
 * cut, and the total that adds output gain and bands to them. Expected values come from filter
 * theory or from the same parts summed by hand. Default settings have everything switched off, so
 * a test switches on just what it measures.
 */
#include "dsp/eq/EqResponse.h"

#include "dsp/eq/EqBiquad.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zorv;

TEST(EqResponse, CutsAreOffUnlessSwitchedIn)
{
    EqSettings s;
    s.lowCut.freqHz = 1000;
    s.highCut.freqHz = 100;
    // Both probes lie deep in the range the cut would remove, 50 Hz under a 1000 Hz corner and
    // 5000 Hz over a 100 Hz one, so ignoring the switch would show at once.
    EXPECT_EQ(EqResponse::lowCutDb(s, 50, 48000), 0);
    EXPECT_EQ(EqResponse::highCutDb(s, 5000, 48000), 0);
}

// Butterworth cuts: -3.01 dB at the corner (the stage Qs multiply to 1/sqrt 2)
// and 6 or 4 times 6.02 dB per octave (the nominal 36 and 24) well past it.
TEST(EqResponse, CutsHaveTheirSlopes)
{
    EqSettings s;
    s.lowCut = {true, 1000};
    s.highCut = {true, 200};
    const double rate = 48000;
    const double octaveDb = 20 * std::log10(2.0);

    EXPECT_NEAR(EqResponse::lowCutDb(s, 1000, rate), -3.0103, 0.001);
    // The two frequencies are one octave apart and at least four octaves below the corner, so
    // their difference is the slope itself, about -36.12 dB.
    EXPECT_NEAR(EqResponse::lowCutDb(s, 31.25, rate) - EqResponse::lowCutDb(s, 62.5, rate), -6 * octaveDb, 0.01);
    EXPECT_NEAR(EqResponse::lowCutDb(s, 20000, rate), 0, 0.01);

    EXPECT_NEAR(EqResponse::highCutDb(s, 200, rate), -3.0103, 0.001);
    EXPECT_NEAR(EqResponse::highCutDb(s, 3200, rate) - EqResponse::highCutDb(s, 1600, rate), -4 * octaveDb, 0.5) << "the bilinear transform steepens it a little";
    EXPECT_NEAR(EqResponse::highCutDb(s, 20, rate), 0, 0.01);
}

TEST(EqResponse, LowCutAtZeroHzAddsMinus300PerStage)
{
    EqSettings s;
    s.lowCut.on = true;
    // The logarithm of a zero magnitude would be minus infinity; a floor of -300 dB for each of
    // the three stages keeps the sum finite.
    EXPECT_EQ(EqResponse::lowCutDb(s, 0, 44100), -900);
}

TEST(EqResponse, TotalSumsCutsGainAndActiveBands)
{
    EqSettings s;
    s.gainDb = -2;
    s.lowCut = {true, 40};
    s.highCut = {true, 12000};
    s.bands[0] = {true, 120, 4, 0.707};
    s.bands[1] = {true, 300, -5, 2};
    s.bands[2] = {false, 2000, 9, 1}; // off: no part of the curve
    s.bands[3] = {true, 6000, 3, 0.707};
    const double rate = 44100;
    for (double f : {25.0, 120.0, 300.0, 2000.0, 9000.0, 18000.0}) {
        double expected = EqResponse::lowCutDb(s, f, rate) + EqResponse::highCutDb(s, f, rate) - 2;
        for (int i : {0, 1, 3}) {
            const EqBand& b = s.bands[i];
            expected += EqBiquad(eqBandKind(i), b.freqHz, b.gainDb, b.q, rate).magnitudeDb(f, rate);
        }
        EXPECT_DOUBLE_EQ(EqResponse::totalDb(s, f, rate), expected) << f;
    }
}

TEST(EqResponse, BandsAtZeroDbContributeExactlyNothing)
{
    EqSettings s;
    s.gainDb = 1.5;
    for (EqBand& b : s.bands)
        b.on = true;
    for (double f : {20.0, 440.0, 19000.0})
        EXPECT_EQ(EqResponse::totalDb(s, f, 48000), 1.5);
}

TEST(EqResponse, ReadsAtMostFourBands)
{
    EqSettings s;
    s.bands.push_back({true, 1000, 12, 1}); // a fifth band is ignored
    // The extra band peaks at the probed 1000 Hz, so reading it would give 12 instead of 0.
    EXPECT_EQ(EqResponse::totalDb(s, 1000, 48000), 0);
    s.bands.resize(1); // fewer than four: read what is there
    s.bands[0] = {true, 100, 6, 0.707};
    EXPECT_NEAR(EqResponse::totalDb(s, 20, 48000), 6, 0.05);
}
