/*
 * Checks the arithmetic between audio frames and horizontal points: the rounding helpers, the
 * mapping in both directions, and a mapping taken from a model's visible window. A mapping spreads
 * length frames, beginning at start, evenly over width points.
 */
#include "ui/kit/FrameMapping.h"

#include "editor/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv::ui {
namespace {

TEST(FrameMappingRounding, eachRoundingByItsName)
{
    struct Case {
        double value;
        double half;
        double floor;
        int64_t truncated;
    };
    // Negative values tell the roundings apart: -2.5 gives -3 by half-away and by floor but -2
    // truncated, while -1.49 reaches -2 only by floor.
    const Case cases[] = {
        {2.5, 3, 2, 2},  {-2.5, -3, -3, -2}, {0.5, 1, 0, 0},     {-0.5, -1, -1, 0},
        {1.49, 1, 1, 1}, {-1.49, -1, -2, -1}, {7.0, 7, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfAway(c.value), c.half) << c.value;
        EXPECT_EQ(floorPoint(c.value), c.floor) << c.value;
        EXPECT_EQ(truncateToFrame(c.value), c.truncated) << c.value;
    }
    // Absurd positions convert without leaving int64_t.
    EXPECT_GT(truncateToFrame(1e300), int64_t{0});
    EXPECT_LT(truncateToFrame(-1e300), int64_t{0});
    // NaN has no nearest frame and becomes 0.
    EXPECT_EQ(truncateToFrame(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FrameMappingRounding, edgeLinesSitOnColumnCentresInsideTheSpan)
{
    // Column centres lie at n + 0.5. A value already on a centre stays there in both directions.
    EXPECT_EQ(columnCentreAfter(99.6), 100.5);
    EXPECT_EQ(columnCentreBefore(99.6), 99.5);
    EXPECT_EQ(columnCentreAfter(-0.5), -0.5);
    EXPECT_EQ(columnCentreBefore(2.5), 2.5);
}

TEST(FrameMapping, mapsFramesToXAndBack)
{
    // 500 frames over 200 points make 2.5 frames a point, so frame 0 lies 250 / 2.5 = 100 points
    // left of the edge.
    const FrameMapping m{250, 500, 200};
    EXPECT_DOUBLE_EQ(m.x(250), 0);
    EXPECT_DOUBLE_EQ(m.x(750), 200);
    EXPECT_DOUBLE_EQ(m.x(500), 100);
    EXPECT_DOUBLE_EQ(m.x(0), -100);
    EXPECT_DOUBLE_EQ(m.frame(100), 500);
    EXPECT_EQ(m.frameUnder(100.9), 502); // 502.25
    EXPECT_EQ(m.frameUnder(0.3), 250);
    // Truncation toward zero, not floor, left of frame 0.
    const FrameMapping before{-10, 20, 20};
    // -10 + 9.5 = -0.5, which floor would turn into -1.
    EXPECT_EQ(before.frameUnder(9.5), 0);
}

TEST(FrameMapping, aZeroWidthDividesByOne)
{
    const FrameMapping m{0, 100, 0};
    EXPECT_DOUBLE_EQ(m.frame(0.5), 50);
    EXPECT_DOUBLE_EQ(m.x(30), 0);
}

TEST(FrameMapping, followsTheModelsVisibleWindow)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    // Zoom 2 shows 500 of the 1000 frames. Frame 500 is held at point 100 of 200, the middle, so
    // the window starts at 250.
    model->setZoom(2.0, 500.0, 100.0, 200.0);
    const FrameMapping m = FrameMapping::of(*model, 200);
    EXPECT_DOUBLE_EQ(m.start, 250);
    EXPECT_DOUBLE_EQ(m.length, 500);
    EXPECT_DOUBLE_EQ(m.width, 200);
    EXPECT_DOUBLE_EQ(m.x(500), 100);
}

} // namespace
} // namespace zorv::ui
