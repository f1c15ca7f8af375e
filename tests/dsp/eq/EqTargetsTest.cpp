/*
 * Checks the fixed-size form of the equaliser settings, which holds four bands and an on switch.
 * Surplus bands are dropped, missing ones are filled from the defaults, and the object can be
 * copied as raw bytes.
 */
#include "dsp/eq/EqTargets.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zorv;

TEST(EqTargets, CopiesTheSettingsAndTheSwitch)
{
    EqSettings s;
    s.gainDb = 3;
    s.lowCut = {true, 80};
    s.highCut = {false, 9000};
    s.bands[2] = {true, 1200, -4, 3};
    s.bands.push_back({true, 1, 1, 1}); // beyond the fourth: ignored

    const EqTargets t(s, true);
    EXPECT_TRUE(t.on);
    EXPECT_EQ(t.gainDb, 3);
    EXPECT_EQ(t.lowCut, s.lowCut);
    EXPECT_EQ(t.highCut, s.highCut);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.bands[i], s.bands[i]) << i;
    EXPECT_FALSE(EqTargets(s, false).on);

    // A plain copy of its bytes is a whole copy: nothing lives elsewhere.
    EqTargets copy;
    // The cast to void* tells the compiler that writing raw bytes over a class object is intended.
    std::memcpy(static_cast<void*>(&copy), &t, sizeof t);
    EXPECT_EQ(copy, t);
}

TEST(EqTargets, DefaultIsNeutralAndOff)
{
    EXPECT_EQ(EqTargets(), EqTargets(EqSettings(), false));
    EqSettings few;
    few.bands.resize(2);
    few.bands[0].gainDb = 2;
    const EqTargets t(few, true);
    EXPECT_EQ(t.bands[0].gainDb, 2);
    // Only bands 0 and 1 were given, so band 3 must come from the default table.
    EXPECT_EQ(t.bands[3], EqSettings::defaultBands[3]) << "a missing band keeps its default";
}
