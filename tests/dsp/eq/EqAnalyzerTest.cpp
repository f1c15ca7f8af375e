/*
 * Drives the analyzer with blocks whose spectrum is known in advance, then checks both its stored
 * levels and the curve drawn from them. An impulse lights the bins evenly, a bin-centred sine
 * lights one place, and silence or odd blocks probe the floors. Levels move only part of the way
 * at each push, so most tests repeat a block until it has risen before reading. Two floors appear
 * throughout: -200 dB in the stored spectrum and -90 dB in the curve. The input and output points
 * keep separate levels within one analyzer.
 */
#include "dsp/eq/EqAnalyzer.h"

#include "support/allocation/AllocationCounter.h"
#include "EqTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zorv;
using Point = EqAnalyzer::Point;

namespace {

constexpr std::size_t blockSize = EqAnalyzer::blockSize;

// A block whose spectrum is flat: one impulse at the window's peak. An
// amplitude of 1024 puts every bin at about 0 dB (the normalised window peaks
// at 1.633, and a full-scale bin-centred sine reads 0 dB).
std::vector<float> impulse(float amplitude)
{
    std::vector<float> block(blockSize, 0.0f);
    block[blockSize / 2] = amplitude;
    return block;
}

// Pushes one block often enough that every bin has risen to its level.
void settle(EqAnalyzer& analyzer, Point point, const std::vector<float>& block)
{
    // Each push halves the remaining rise, so from -200 dB the gap to 0 dB shrinks to about 200 /
    // 2^40 dB. Falls are far slower: after 40 pushes 0.92^40, about 3.6 %, of a drop is still
    // left, so this does not settle a level downwards.
    for (int i = 0; i < 40; ++i)
        analyzer.push(point, block);
}

double tiltDb(double hz)
{
    // One octave up adds 3 dB: 2000 Hz gives 3, 250 Hz gives -6.
    return 3 * std::log2(hz / 1000);
}

// The single level the curve reads at `hz`.
double curveAt(const EqAnalyzer& analyzer, Point point, const EqGrid& grid, double hz, double sampleRate)
{
    const std::vector<double> xs{grid.xForHz(hz)};
    // value() throws when there is no curve, so the point must have had a valid block since its
    // last reset.
    return analyzer.curve(point, grid, xs, sampleRate).value().at(0);
}

} // namespace

TEST(EqAnalyzer, BlocksOfAnyOtherLengthAreIgnored)
{
    EqAnalyzer analyzer;
    const EqGrid grid{500, 200, 20};
    const std::vector<double> xs{0, 250, 500};
    for (std::size_t length : {std::size_t{0}, blockSize - 1, blockSize + 1}) {
        analyzer.push(Point::input, std::vector<float>(length, 0.5f));
        EXPECT_FALSE(analyzer.hasData(Point::input)) << length;
        EXPECT_FALSE(analyzer.curve(Point::input, grid, xs, 48000)) << length;
    }

    settle(analyzer, Point::input, test::sine(1000, 48000, blockSize, 1, 0.25));
    const std::vector<float> before = analyzer.spectrumDb(Point::input);
    // Louder than the settled sine and at another frequency, so taking in even part of either
    // block would raise bins near 5 kHz.
    analyzer.push(Point::input, test::sine(5000, 48000, blockSize + 1, 1, 1.0));
    analyzer.push(Point::input, test::sine(5000, 48000, blockSize - 1, 1, 1.0));
    EXPECT_EQ(analyzer.spectrumDb(Point::input), before);
}

TEST(EqAnalyzer, CurveNeedsDataSinceTheLastResetOfItsOwnPoint)
{
    EqAnalyzer analyzer;
    const EqGrid grid{500, 200, 20};
    const std::vector<double> xs{100, 200};
    EXPECT_FALSE(analyzer.curve(Point::input, grid, xs, 48000));

    analyzer.push(Point::input, impulse(1024));
    EXPECT_TRUE(analyzer.hasData(Point::input));
    EXPECT_FALSE(analyzer.hasData(Point::output));
    EXPECT_FALSE(analyzer.curve(Point::output, grid, xs, 48000));
    // No positions still give a curve, an empty one; only missing data gives none. The assertion
    // stops the test before the next line dereferences it.
    ASSERT_TRUE(analyzer.curve(Point::input, grid, {}, 48000));
    EXPECT_TRUE(analyzer.curve(Point::input, grid, {}, 48000)->empty());
    EXPECT_EQ(analyzer.curve(Point::input, grid, xs, 48000)->size(), 2u);

    // The output gets its data before the input is reset, so the last check shows that the reset
    // left it alone.
    analyzer.push(Point::output, impulse(1024));
    analyzer.reset(Point::input);
    EXPECT_FALSE(analyzer.curve(Point::input, grid, xs, 48000));
    EXPECT_EQ(analyzer.spectrumDb(Point::input), std::vector<float>(EqAnalyzer::binCount, -200.0f));
    EXPECT_TRUE(analyzer.curve(Point::output, grid, xs, 48000));
}

TEST(EqAnalyzer, FullScaleBinCentredSineReadsZeroDbAtItsFrequency)
{
    // At 40960 Hz bin 100 is exactly 1 kHz, where the tilt is 0 dB.
    const double rate = 40960;
    EqAnalyzer analyzer;
    settle(analyzer, Point::output, test::sine(1000, rate, blockSize, 1, 1.0));
    EXPECT_NEAR(analyzer.spectrumDb(Point::output)[100], 0, 0.01);

    // Near 1 kHz one unit of x covers about 23 Hz at width 300 but 3.5 Hz at width 2000, against
    // bins 10 Hz wide. The peak has to read the same whether a step is wider or narrower than a
    // bin.
    for (double width : {300.0, 600.0, 2000.0}) {
        const EqGrid grid{width, 200, 20};
        EXPECT_NEAR(curveAt(analyzer, Point::output, grid, 1000, rate), 0, 0.05) << width;
        // A bin-centred sine leaks into no other bin.
        EXPECT_EQ(curveAt(analyzer, Point::output, grid, 100, rate), -90) << width;
        EXPECT_EQ(curveAt(analyzer, Point::output, grid, 5000, rate), -90) << width;
    }

    EqAnalyzer half;
    settle(half, Point::input, test::sine(1000, rate, blockSize, 1, 0.5));
    EXPECT_NEAR(half.spectrumDb(Point::input)[100], -6.02, 0.01);
}

TEST(EqAnalyzer, LevelsRiseHalfwayAndFallEightPercentPerPush)
{
    // A bin level of -40 dB: the 0 dB impulse scaled by 1/100.
    EqAnalyzer analyzer;
    const std::size_t bin = 300;
    // From -200 dB the first push goes half of the 160 dB up to -40, to -120; the second goes half
    // of the remaining 80, to -80.
    analyzer.push(Point::input, impulse(10.24f));
    EXPECT_NEAR(analyzer.spectrumDb(Point::input)[bin], -120, 0.01);
    analyzer.push(Point::input, impulse(10.24f));
    EXPECT_NEAR(analyzer.spectrumDb(Point::input)[bin], -80, 0.01);
    // Silence aims at -200 dB, so the level falls by 8 % of 120 dB, from -80 to -89.6.
    analyzer.push(Point::input, std::vector<float>(blockSize, 0.0f));
    EXPECT_NEAR(analyzer.spectrumDb(Point::input)[bin], -80 + (-200 + 80) * 0.08, 0.01);
    // Bin 0 is never touched.
    EXPECT_EQ(analyzer.spectrumDb(Point::input)[0], -200);
}

TEST(EqAnalyzer, SilenceKeepsAResetSpectrumAtTheFloor)
{
    EqAnalyzer analyzer;
    settle(analyzer, Point::input, std::vector<float>(blockSize, 0.0f));
    EXPECT_EQ(analyzer.spectrumDb(Point::input), std::vector<float>(EqAnalyzer::binCount, -200.0f));
    const EqGrid grid{400, 200, 20};
    const std::vector<double> xs{0, 100, 200, 300, 400};
    // Silent blocks count as data, so a curve exists. It reads exactly -90 even at 20 kHz, where
    // the tilt would add about 13 dB: the tilt must not lift the floor.
    EXPECT_EQ(*analyzer.curve(Point::input, grid, xs, 48000), std::vector<double>(xs.size(), -90));
}

TEST(EqAnalyzer, CurveTiltsThreeDbPerOctaveAboutOneKilohertz)
{
    EqAnalyzer analyzer;
    settle(analyzer, Point::input, impulse(1024));
    // Subtracted from the readings below, so that only the tilt is compared.
    const double flat = analyzer.spectrumDb(Point::input)[500];
    ASSERT_NEAR(flat, 0, 0.01);

    const EqGrid grid{1000, 200, 20};
    struct Case {
        double hz;
        double tilt;
    };
    const Case cases[] = {{1000, 0}, {2000, 3}, {250, -6}, {20, -16.93}, {20000, 12.97}};
    for (const Case& c : cases)
        EXPECT_NEAR(curveAt(analyzer, Point::input, grid, c.hz, 48000) - flat, c.tilt, 0.01) << c.hz;

    // Positions outside the grid read as its ends.
    const std::vector<double> xs{-50, -1, 1050, 1e9};
    const std::vector<double> levels = *analyzer.curve(Point::input, grid, xs, 48000);
    // -50 and -1 read as x = 0, which is 20 Hz; 1050 and 1e9 read as x = 1000, which is 20 kHz.
    EXPECT_NEAR(levels[0] - flat, tiltDb(20), 0.01);
    EXPECT_NEAR(levels[1] - flat, tiltDb(20), 0.01);
    EXPECT_NEAR(levels[2] - flat, tiltDb(20000), 0.01);
    EXPECT_NEAR(levels[3] - flat, tiltDb(20000), 0.01);
}

TEST(EqAnalyzer, PointsAtOrAboveNyquistReadTheFloor)
{
    EqAnalyzer analyzer;
    settle(analyzer, Point::input, impulse(1024));
    const double flat = analyzer.spectrumDb(Point::input)[500];
    const EqGrid grid{800, 200, 20};
    // The grid reaches 20 kHz whatever the rate, but at 32 kHz the spectrum ends at 16 kHz. 15
    // kHz, just below, still reads its level plus the tilt.
    EXPECT_EQ(curveAt(analyzer, Point::input, grid, 17000, 32000), -90);
    EXPECT_EQ(curveAt(analyzer, Point::input, grid, 20000, 32000), -90);
    EXPECT_NEAR(curveAt(analyzer, Point::input, grid, 15000, 32000) - flat, tiltDb(15000), 0.01);

    // A rate that is no rate reads the floor everywhere rather than
    // indexing the spectrum with garbage.
    const std::vector<double> xs{0, 400, 800};
    // NaN needs its own case because every ordered comparison with it is false, so a check for
    // rate <= 0 would let it through.
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(*analyzer.curve(Point::input, grid, xs, rate), std::vector<double>(xs.size(), -90)) << rate;
}

TEST(EqAnalyzer, NarrowPeaksSurviveWhenAPointSpansManyBins)
{
    // Bin 1000 at 48 kHz is 11718.75 Hz. On a 50-point graph the point nearest
    // to it is several bins away but spans it, so it shows the peak.
    const double rate = 48000;
    const double hz = 1000 * rate / 4096;
    EqAnalyzer analyzer;
    settle(analyzer, Point::input, test::sine(hz, rate, blockSize, 1, 1.0));
    const EqGrid grid{50, 100, 20};
    const double x = std::round(grid.xForHz(hz));
    const double pointHz = grid.hzForX(x);
    // Makes sure the case is the intended one: x rounds from 46.13 to 46, about 11509 Hz, some 18
    // bins below the peak.
    ASSERT_GT(std::abs(pointHz - hz), 2 * rate / 4096);
    const std::vector<double> xs{x};
    // The tilt is taken at the point's frequency, not the peak's: 10.57 dB against 10.65, a
    // difference larger than the tolerance.
    EXPECT_NEAR((*analyzer.curve(Point::input, grid, xs, rate))[0], tiltDb(pointHz), 0.05);
}

TEST(EqAnalyzer, BlocksWithInfinitiesDoNotPoisonTheSpectrum)
{
    EqAnalyzer analyzer;
    settle(analyzer, Point::input, impulse(1024));
    std::vector<float> broken = impulse(1024);
    broken[10] = std::numeric_limits<float>::infinity();
    broken[20] = std::numeric_limits<float>::quiet_NaN();
    analyzer.push(Point::input, broken);
    // Leaves the infinity as the only bad sample, so it is also tried without the NaN.
    broken[20] = 0;
    analyzer.push(Point::input, broken);
    for (float level : analyzer.spectrumDb(Point::input))
        ASSERT_TRUE(std::isfinite(level));
    // A NaN kept in a level would survive any blending with later blocks, so returning to 0 dB
    // shows that none stayed behind.
    settle(analyzer, Point::input, impulse(1024));
    EXPECT_NEAR(analyzer.spectrumDb(Point::input)[500], 0, 0.01);
}

TEST(EqAnalyzer, PushesAllocateNothingAfterTheFirst)
{
    EqAnalyzer analyzer;
    const std::vector<float> block = test::noise(blockSize);
    analyzer.push(Point::input, block);
    // Counting starts after the block is built and the first push is done. The output's first push
    // falls inside the count, so the input's must have prepared whatever both need.
    test::AllocationCounter counter;
    analyzer.push(Point::input, block);
    analyzer.push(Point::output, block);
    analyzer.reset(Point::input);
    EXPECT_EQ(counter.stop(), 0);
}
