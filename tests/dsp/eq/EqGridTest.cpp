/*
 * Checks the graph's mapping between frequency, level and position, the lines it draws, and the
 * text for its frequencies. The text cases run twice, the second time under a locale with a
 * decimal comma.
 */
#include "dsp/eq/EqGrid.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zorv;

TEST(EqGrid, CoordinatesAreLogarithmicInFrequencyAndLinearInLevel)
{
    const EqGrid grid{600, 200, 12};
    EXPECT_NEAR(grid.xForHz(20), 0, 1e-9);
    EXPECT_NEAR(grid.xForHz(20000), 600, 1e-9);
    // The geometric mean of 20 and 20000 Hz, about 632 Hz, lies halfway across a logarithmic axis.
    EXPECT_NEAR(grid.xForHz(std::sqrt(400000.0)), 300, 1e-9);
    for (double x : {0.0, 123.4, 600.0})
        EXPECT_NEAR(grid.xForHz(grid.hzForX(x)), x, 1e-9);
    EXPECT_EQ(grid.yForDb(0), 100);
    EXPECT_EQ(grid.yForDb(12), 0);
    // y grows downwards: 6 of 12 dB below the middle is half of the lower 100, so 150.
    EXPECT_EQ(grid.yForDb(-6), 150);
}

TEST(EqGrid, DbLinesStepWithTheRange)
{
    struct Case {
        double range;
        std::vector<double> lines;
    };
    // Neither 0 dB nor the range's own edges get a line, so range 1 with step 1 has none. Order
    // counts: each positive line comes before its negative.
    const Case cases[] = {
        {6, {1, -1, 2, -2, 3, -3, 4, -4, 5, -5}},
        {5, {1, -1, 2, -2, 3, -3, 4, -4}},
        {1, {}},
        {12, {3, -3, 6, -6, 9, -9}},
        {20, {5, -5, 10, -10, 15, -15}},
        {30, {10, -10, 20, -20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ((EqGrid{100, 100, c.range}.dbLines()), c.lines) << c.range;
}

TEST(EqGrid, MinorLinesSkipTheLabelledOnes)
{
    const std::vector<double> expected{40,   60,   70,   80,   90,   400,  600, 700,
                                       800,  900,  4000, 6000, 7000, 8000, 9000};
    EXPECT_EQ(EqGrid::minorHz(), expected);
}

namespace {

void expectLabelsAndReadouts()
{
    struct Case {
        double hz;
        const char* label;
        const char* readout;
    };
    // The unit follows the unrounded value: 999.6 stays in Hz and reads "1000", while 1000 reads
    // "1k".
    const Case cases[] = {
        {20, "20", "20.0 Hz"},
        {45.67, "46", "45.7 Hz"},
        {440.4, "440", "440 Hz"},
        {500, "500", "500 Hz"},
        {999.6, "1000", "1000 Hz"},
        {1000, "1k", "1.00 kHz"},
        {1500, "1.5k", "1.50 kHz"},
        {2346, "2.3k", "2.35 kHz"},
        {12345, "12.3k", "12.3 kHz"},
        {20000, "20k", "20.0 kHz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqGrid::label(c.hz), c.label) << c.hz;
        EXPECT_EQ(EqGrid::readout(c.hz), c.readout) << c.hz;
    }
}

} // namespace

TEST(EqGrid, LabelsAndReadouts)
{
    expectLabelsAndReadouts();
}

TEST(EqGrid, LabelsAndReadoutsKeepThePointUnderACommaLocale)
{
    // Must outlive the calls below: locale-dependent formatting such as printf would write "45,7
    // Hz" here.
    const zorv::test::CommaLocale comma;
    ZORV_REQUIRE_COMMA_LOCALE(comma);
    expectLabelsAndReadouts();
}
