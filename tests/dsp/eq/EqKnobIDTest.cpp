/*
 * Checks how a knob, a node number plus a parameter, maps one value in EqSettings to a position
 * and back. Each table row pairs a knob with a Field accessor for the same value, so a test can
 * set and read it without going through the knob. The apply and reset tests start from edited()
 * and compare whole settings, which exposes a write to any other field.
 */
#include "dsp/eq/EqKnobID.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

using namespace zorv;

namespace {

// Settings with a value in every parameter that differs from the defaults.
EqSettings edited()
{
    EqSettings s;
    s.gainDb = 6;
    s.lowCut = {true, 80};
    s.highCut = {true, 9000};
    for (std::size_t i = 0; i < s.bands.size(); ++i)
        s.bands[i] = {true, 300.0 * double(i + 1), -7.5, 2.5};
    return s;
}

// Where a knob's value lives in the settings.
using Field = double& (*)(EqSettings&);
double& outputGain(EqSettings& s) { return s.gainDb; }
double& highCut(EqSettings& s) { return s.highCut.freqHz; }
double& lowCut(EqSettings& s) { return s.lowCut.freqHz; }
// The band is a template argument because Field is a plain function pointer and cannot carry an
// index.
template <std::size_t band>
double& freqOf(EqSettings& s) { return s.bands[band].freqHz; }
template <std::size_t band>
double& gainOf(EqSettings& s) { return s.bands[band].gainDb; }
template <std::size_t band>
double& qOf(EqSettings& s) { return s.bands[band].q; }

} // namespace

TEST(EqKnobID, PositionsSpanEachParametersRange)
{
    struct Case {
        EqKnobID knob;
        Field field;
        double value;
        double position;
    };
    const double geometricMiddle = std::sqrt(400000.0);
    // Gains are linear in position: 6 dB of output gain is (6 + 12) / 24 = 0.75. Frequency and Q
    // are logarithmic, so sqrt(20 * 20000) Hz and Q 1 both sit at 0.5.
    const Case cases[] = {
        {{EqKnobID::outputGainNode, EqBandParam::freq}, outputGain, -12, 0},
        {{EqKnobID::outputGainNode, EqBandParam::q}, outputGain, 6, 0.75},
        {{EqKnobID::highCutNode, EqBandParam::gain}, highCut, 20000, 1},
        {{EqKnobID::lowCutNode, EqBandParam::freq}, lowCut, 20, 0},
        {{1, EqBandParam::freq}, freqOf<1>, geometricMiddle, 0.5},
        {{1, EqBandParam::gain}, gainOf<1>, -20, 0},
        {{1, EqBandParam::gain}, gainOf<1>, 10, 0.75},
        {{2, EqBandParam::q}, qOf<2>, 1, 0.5},
        {{2, EqBandParam::q}, qOf<2>, 0.1, 0},
        {{2, EqBandParam::q}, qOf<2>, 10, 1},
    };
    for (const Case& c : cases) {
        EqSettings s;
        c.field(s) = c.value;
        EXPECT_NEAR(c.knob.normalized(s), c.position, 1e-12) << c.knob.node << " " << c.value;
        // Plants a value that no row expects, so the next check passes only if apply really wrote
        // the field.
        c.field(s) = 12345;
        c.knob.apply(c.position, s);
        EXPECT_NEAR(c.field(s), c.value, 1e-12 * std::abs(c.value)) << c.knob.node << " " << c.value;
        // Exact inverses of each other across the whole travel.
        for (double p : {0.0, 0.123, 0.5, 0.987, 1.0}) {
            c.knob.apply(p, s);
            EXPECT_NEAR(c.knob.normalized(s), p, 1e-12);
        }
    }
}

TEST(EqKnobID, ApplyWritesOnlyItsParameterAndDoesNotClamp)
{
    struct Case {
        EqKnobID knob;
        Field field;
        double position;
        double expected;
    };
    // Positions outside 0 to 1 extrapolate along the same curves: 1.5 gives -12 + 1.5 * 24 = 24
    // dB, and -1/3 gives 20 * 1000^(-1/3) = 2 Hz.
    const Case cases[] = {
        {{EqKnobID::outputGainNode, EqBandParam::freq}, outputGain, 1.5, 24},
        {{EqKnobID::highCutNode, EqBandParam::freq}, highCut, 0.5, std::sqrt(400000.0)},
        {{EqKnobID::lowCutNode, EqBandParam::freq}, lowCut, -1.0 / 3, 2},
        {{0, EqBandParam::freq}, freqOf<0>, 1, 20000},
        {{1, EqBandParam::gain}, gainOf<1>, -0.25, -30},
        {{3, EqBandParam::q}, qOf<3>, 1.25, std::pow(10.0, 1.5)},
    };
    for (const Case& c : cases) {
        EqSettings s = edited();
        c.knob.apply(c.position, s);
        EXPECT_NEAR(c.field(s), c.expected, 1e-9 * std::abs(c.expected)) << c.knob.node;
        EqSettings expected = edited();
        // Copying the written value across takes its rounding error out of the comparison, so the
        // exact equality below tests the other fields alone.
        c.field(expected) = c.field(s);
        EXPECT_EQ(s, expected) << c.knob.node;
    }
}

TEST(EqKnobID, ResetPutsTheParameterBackAndKeepsTheSwitch)
{
    struct Case {
        EqKnobID knob;
        Field field;
        double expected;
    };
    const Case cases[] = {
        {{EqKnobID::outputGainNode, EqBandParam::q}, outputGain, 0},
        {{EqKnobID::highCutNode, EqBandParam::freq}, highCut, 16000},
        {{EqKnobID::lowCutNode, EqBandParam::freq}, lowCut, 30},
        {{0, EqBandParam::q}, qOf<0>, 0.707},
        {{1, EqBandParam::q}, qOf<1>, 1.0},
        {{2, EqBandParam::q}, qOf<2>, 1.0},
        {{3, EqBandParam::q}, qOf<3>, 0.707},
        {{0, EqBandParam::freq}, freqOf<0>, 100},
        {{3, EqBandParam::freq}, freqOf<3>, 5000},
        {{2, EqBandParam::gain}, gainOf<2>, 0},
    };
    for (const Case& c : cases) {
        EqSettings s = edited();
        c.knob.reset(s);
        EqSettings expected = edited(); // every switch on, as before the reset
        c.field(expected) = c.expected;
        EXPECT_EQ(s, expected) << c.knob.node;
    }
}

TEST(EqKnobID, BandsTheSettingsDoNotHoldAreLeftAlone)
{
    EqSettings s = edited();
    // The bands are 0 to 3, so 4 is the first index past them. A stray write at position 1 would
    // show as 20 dB in place of -7.5.
    for (int64_t node : {-4, 4, 100}) {
        const EqKnobID knob{node, EqBandParam::gain};
        knob.apply(1, s);
        knob.reset(s);
        EXPECT_EQ(knob.normalized(s), 0);
    }
    EXPECT_EQ(s, edited());
}

TEST(EqKnobID, IdentityIsBothFields)
{
    const EqKnobID gain{1, EqBandParam::gain};
    EXPECT_EQ(gain, (EqKnobID{1, EqBandParam::gain}));
    EXPECT_NE(gain, (EqKnobID{1, EqBandParam::q}));
    EXPECT_NE(gain, (EqKnobID{2, EqBandParam::gain}));
    // Equality compares the stored parameter even at a cut node, although the high cut rows above
    // reach one frequency through both gain and freq.
    EXPECT_NE((EqKnobID{EqKnobID::lowCutNode, EqBandParam::freq}), (EqKnobID{EqKnobID::lowCutNode, EqBandParam::q}));

    std::unordered_set<EqKnobID> knobs;
    for (int64_t node = -3; node <= 3; ++node)
        for (EqBandParam param : {EqBandParam::freq, EqBandParam::gain, EqBandParam::q})
            knobs.insert({node, param});
    // Seven nodes times three parameters; an equality that ignored either field would merge
    // entries and shrink the set.
    EXPECT_EQ(knobs.size(), 21u);
    EXPECT_TRUE(knobs.contains(gain));
}
