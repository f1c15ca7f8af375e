/*
 * Pins down the value semantics of the equaliser settings: their defaults, equality and hashing,
 * the test for having no audible effect, and clamping. The tests start from default settings and
 * change a few fields. Clamping gets the closest look, because it treats finite values outside a
 * range differently from values that are not finite.
 */
#include "dsp/eq/EqSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zorv;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(EqSettings, DefaultIsTheNeutralSettings)
{
    const EqSettings s;
    EXPECT_EQ(s.gainDb, 0);
    EXPECT_EQ(s.lowCut, (EqCut{false, 30}));
    EXPECT_EQ(s.highCut, (EqCut{false, 16000}));
    const std::vector<EqBand> bands{
        {false, 100, 0, 0.707}, {false, 200, 0, 1.0}, {false, 1000, 0, 1.0}, {false, 5000, 0, 0.707}};
    EXPECT_EQ(s.bands, bands);
    EXPECT_TRUE(s.isTransparent());
}

TEST(EqSettings, EqualityAndHashTreatMinusZeroAsZero)
{
    EqSettings a, b;
    a.gainDb = 0.0;
    b.gainDb = -0.0;
    a.bands[2].gainDb = 0.0;
    b.bands[2].gainDb = -0.0;
    EXPECT_EQ(a, b);
    // Equal values must hash equally or unordered containers break. Zero and minus zero compare
    // equal but differ in their bits, so hashing the raw bits would fail here.
    EXPECT_EQ(std::hash<EqSettings>{}(a), std::hash<EqSettings>{}(b));

    b.bands[3].q = 0.708;
    EXPECT_NE(a, b);
    // Unequal values may in general share a hash; this shows that even the last band's q takes
    // part in it.
    EXPECT_NE(std::hash<EqSettings>{}(a), std::hash<EqSettings>{}(b));

    EqSettings c;
    c.gainDb = notANumber;
    EXPECT_NE(c, c) << "a NaN equals nothing, as numbers compare";
}

TEST(EqSettings, TransparentOnlyWhenNothingChangesTheSound)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer; the NaN constant they
        // use has namespace scope and needs no capture.
        void (*edit)(EqSettings&);
        bool transparent;
    };
    const Case cases[] = {
        {"neutral", [](EqSettings&) {}, true},
        {"only an output gain of -0.5 dB", [](EqSettings& s) { s.gainDb = -0.5; }, false},
        {"a NaN output gain", [](EqSettings& s) { s.gainDb = notANumber; }, false},
        {"low cut on", [](EqSettings& s) { s.lowCut.on = true; }, false},
        {"high cut on", [](EqSettings& s) { s.highCut.on = true; }, false},
        {"every band on at 0 dB",
         [](EqSettings& s) {
             for (EqBand& b : s.bands)
                 b.on = true;
         },
         true},
        {"a band with a gain but off", [](EqSettings& s) { s.bands[1].gainDb = 6; }, true},
        {"a band on with a gain", [](EqSettings& s) { s.bands[1] = {true, 200, 6, 1}; }, false},
        {"a band on with a NaN gain", [](EqSettings& s) { s.bands[0] = {true, 100, notANumber, 1}; }, false},
        {"no bands at all", [](EqSettings& s) { s.bands.clear(); }, true},
    };
    for (const Case& c : cases) {
        // Each case edits fresh neutral settings, so no edit leaks into the next case.
        EqSettings s;
        c.edit(s);
        EXPECT_EQ(s.isTransparent(), c.transparent) << c.what;
    }
}

TEST(EqSettings, ClampedHoldsEveryValueToItsRange)
{
    EqSettings s;
    s.gainDb = 15;
    s.lowCut = {true, 10};
    s.highCut = {false, 30000};
    // Finite values go to the nearest limit: 10 Hz becomes 20, -25 dB becomes -20, a q of 0
    // becomes 0.1. NaN and infinities take a fallback instead: 1000 Hz, 0 dB or a q of 0.707. So a
    // frequency of -infinity ends at 1000, not at 20.
    s.bands = {{true, 10, -25, 0}, {false, 30000, 25, infinity}, {true, notANumber, notANumber, notANumber}, {true, -infinity, 3, 20}};

    const EqSettings c = s.clamped();
    EXPECT_EQ(c.gainDb, 12);
    EXPECT_EQ(c.lowCut, (EqCut{true, 20}));
    EXPECT_EQ(c.highCut, (EqCut{false, 20000}));
    const std::vector<EqBand> bands{
        {true, 20, -20, 0.1}, {false, 20000, 20, 0.707}, {true, 1000, 0, 0.707}, {true, 1000, 3, 10}};
    EXPECT_EQ(c.bands, bands);

    EqSettings odd;
    odd.gainDb = -infinity;
    odd.lowCut.freqHz = notANumber;
    odd.bands.resize(6, EqBand{true, 50, 1, 1});
    const EqSettings oddClamped = odd.clamped();
    EXPECT_EQ(oddClamped.gainDb, 0);
    // The fallback for a cut frequency that is not finite is 1000 Hz, not the low cut's own
    // default of 30 Hz.
    EXPECT_EQ(oddClamped.lowCut.freqHz, 1000);
    EXPECT_EQ(oddClamped.bands.size(), 6u) << "the number of bands passes through";

    const EqSettings neutral;
    // Clamping must leave values already in range untouched.
    EXPECT_EQ(neutral.clamped(), neutral);
}
