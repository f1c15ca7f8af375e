/*
 * Checks the point lists from which the equaliser graph is drawn: a line per active node, the
 * summed curve with its filled area, and the spectrum wash behind them. The tests take their x
 * positions from samplePositions and pass them in, so each list has one point per position, and an
 * area adds two corner points. Heights are compared with the grid's own dB mapping, in which y
 * grows downwards. The wash also depends on an analyzer that must have been fed before it yields
 * anything.
 */
#include "ui/eq/EqGraphCurves.h"

#include "dsp/eq/EqAnalyzer.h"
#include "ui/eq/EqGraphGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zorv {
namespace {

namespace geo = EqGraphGeometry;

// 600 × 200 points for ±20 dB: 0 dB lies at y = 100 and a dB is 5 points high.
const EqGrid grid{600, 200, 20};

TEST(EqGraphCurvesTest, OnlyCutsThatAreOnAndBandsWithAGainGetALine)
{
    // Starts from the defaults and applies one change, so each case names just what matters to it.
    const auto settingsWith = [](auto change) {
        EqSettings settings;
        change(settings);
        return settings;
    };
    struct Case {
        const char* name;
        EqSettings settings;
        std::size_t lines;
    };
    const Case cases[] = {
        {"defaults", EqSettings{}, 0},
        {"low cut", settingsWith([](EqSettings& s) { s.lowCut.on = true; }), 1},
        {"both cuts, a band on at 0 dB", settingsWith([](EqSettings& s) {
             s.lowCut.on = s.highCut.on = true;
             // On but at 0 dB: a flat line would add nothing, so the two cuts alone count.
             s.bands[1].on = true;
         }), 2},
        {"a band with gain, another off with gain", settingsWith([](EqSettings& s) {
             s.bands[0] = {true, 100, 3, 0.707};
             // Switched off, so its 6 dB do not count and the case expects one line.
             s.bands[2] = {false, 1000, 6, 1};
         }), 1},
        {"everything", settingsWith([](EqSettings& s) {
             // Two cuts and four bands, each with a gain other than 0, make six lines.
             s.lowCut.on = s.highCut.on = true;
             for (EqBand& band : s.bands) {
                 band.on = true;
                 band.gainDb = -2;
             }
         }), 6},
    };
    const std::vector<double> xs = geo::samplePositions(grid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = EqGraphCurves::singleCurves(grid, c.settings, 48000, xs);
        ASSERT_EQ(lines.size(), c.lines);
        for (const auto& line : lines) {
            ASSERT_EQ(line.size(), xs.size());
            EXPECT_EQ(line.back().x(), xs.back()); // x taken as it is, past the area
        }
    }
}

TEST(EqGraphCurvesTest, ABandLinePeaksAtItsFrequencyAndHeight)
{
    EqSettings settings;
    settings.bands[2] = {true, 1000, 12, 2};
    const std::vector<double> xs = geo::samplePositions(grid);
    const auto lines = EqGraphCurves::singleCurves(grid, settings, 48000, xs);
    ASSERT_EQ(lines.size(), 1u);
    // The smallest y is the highest point on the screen.
    const auto top = std::min_element(lines[0].begin(), lines[0].end(),
                                      [](QPointF a, QPointF b) { return a.y() < b.y(); });
    // Positions are 2 points apart, so the sample nearest to the peak can miss it by up to 1
    // point.
    EXPECT_NEAR(top->x(), geo::xForHz(grid, 1000), 2.0);
    EXPECT_NEAR(top->y(), grid.yForDb(12), 0.5);
    EXPECT_NEAR(lines[0].front().y(), grid.yForDb(0), 0.5); // flat far from the peak
}

TEST(EqGraphCurvesTest, TheSummedAreaClosesOnTheZeroLine)
{
    EqSettings settings;
    // Output gain and nothing else: the sum is 6 dB at each frequency, a level line at y = 70.
    settings.gainDb = 6;
    const std::vector<double> xs = geo::samplePositions(grid);
    const auto curve = EqGraphCurves::summedCurve(grid, settings, 48000, xs);
    ASSERT_EQ(curve.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_EQ(curve[i].x(), xs[i]);
        EXPECT_NEAR(curve[i].y(), grid.yForDb(6), 1e-9);
    }
    const auto area = EqGraphCurves::summedArea(grid, curve);
    // The two extra points are the corners on the 0 dB line, one before the curve and one after
    // it; the curve itself starts at index 1.
    ASSERT_EQ(area.size(), curve.size() + 2);
    EXPECT_EQ(area.front(), QPointF(0, 100));
    EXPECT_EQ(area.back(), QPointF(xs.back(), 100));
    EXPECT_EQ(area[1], curve.front());
}

// One analyzer block of a tone at half amplitude. The phase starts at 0 on each call, so pushing
// it repeatedly feeds the same block again.
std::vector<float> sine(double hz, double rate)
{
    std::vector<float> samples(EqAnalyzer::blockSize);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

TEST(EqGraphCurvesTest, AWashAppearsOnlyOnceItsSpectrumHasData)
{
    // Half of this rate is 16 kHz, inside the axis that ends at 20 kHz, so part of the graph lies
    // beyond what the signal can contain.
    const double rate = 32000;
    EqAnalyzer analyzer;
    const std::vector<double> xs = geo::samplePositions(grid);
    EXPECT_FALSE(EqGraphCurves::wash(analyzer, EqAnalyzer::Point::input, grid, xs, rate));
    EXPECT_FALSE(EqGraphCurves::wash(analyzer, EqAnalyzer::Point::output, grid, xs, rate));

    // The spectrum rises half the way per block from its floor: a dozen
    // blocks bring it to the tone's level.
    for (int i = 0; i < 12; ++i)
        analyzer.push(EqAnalyzer::Point::input, sine(1000, rate));
    // Input and output keep separate spectra: feeding one must not make the other appear.
    EXPECT_FALSE(EqGraphCurves::wash(analyzer, EqAnalyzer::Point::output, grid, xs, rate));
    const auto area = EqGraphCurves::wash(analyzer, EqAnalyzer::Point::input, grid, xs, rate);
    ASSERT_TRUE(area);
    ASSERT_EQ(area->size(), xs.size() + 2);
    EXPECT_EQ(area->front(), QPointF(0, grid.height));
    EXPECT_EQ(area->back(), QPointF(xs.back(), grid.height));

    // The tone is the highest point; at and above half the rate the floor
    // of -90 dB lies on the bottom edge, whatever the graph's dB range.
    const auto top = std::min_element(area->begin() + 1, area->end() - 1,
                                      [](QPointF a, QPointF b) { return a.y() < b.y(); });
    // Wider than for the band line: two sample steps, as the spectrum itself has a limited
    // resolution.
    EXPECT_NEAR(top->x(), geo::xForHz(grid, 1000), 4.0);
    EXPECT_LT(top->y(), grid.height / 2);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (geo::hzAtX(grid, xs[i]) >= rate / 2) {
            // One further along than xs, because the first point of the area is a corner.
            EXPECT_DOUBLE_EQ((*area)[i + 1].y(), grid.height) << xs[i];
        }
    }
    // The same area with ±6 instead of ±20 dB has to give identical points: the wash has a dB
    // scale of its own.
    const EqGrid narrowRange{600, 200, 6};
    const auto sameScale = EqGraphCurves::wash(analyzer, EqAnalyzer::Point::input, narrowRange, xs, rate);
    ASSERT_TRUE(sameScale);
    EXPECT_EQ(*sameScale, *area);
}

} // namespace
} // namespace zorv
