#include "ui/marks/LoopMarks.h"
#include "ui/marks/SliceMarks.h"

#include "ui/kit/FrameMapping.h"
#include "ui/support/ViewTestSupport.h"

#include "editor/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

const QColor kAccent(255, 0, 0);
const QColor kDim(0, 0, 255);

SliceMarks sliceLayer(std::vector<SliceMarks::Mark> marks, bool front, bool decorated = true)
{
    return {std::move(marks), front, decorated, kAccent, kDim};
}

QImage drawSlices(const SliceMarks& layer, QSizeF size = {200, 40}, double ratio = 1)
{
    return test::paintedImage(size, ratio, [&](QPainter& p, QSizeF s) { layer.paint(p, s); });
}

bool isAccent(const QColor& c)
{
    return c.red() == 255 && c.green() == 0 && c.blue() == 0 && c.alpha() == 255;
}

// Whether any pixel of the rectangle holds opaque accent paint (a digit).
bool accentInside(const QImage& image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test::pixel(image, x, y).red() > 200 && test::pixel(image, x, y).alpha() > 200)
                return true;
    return false;
}

TEST(SliceMarks, adjacentSlicesLightTheColumnsEitherSideOfTheirBoundary)
{
    const SliceMarks layer = sliceLayer({{1, 40, 100, {}, {}}, {2, 100, 160, {}, {}}}, true);
    const QImage image = drawSlices(layer);
    // Below the flags and numbers (y 20): the end edge of the first at 99,
    // the start edge of the second at 100, nothing at 98 or 101.
    EXPECT_TRUE(isAccent(test::pixel(image, 99, 20)));
    EXPECT_TRUE(isAccent(test::pixel(image, 100, 20)));
    EXPECT_FALSE(isAccent(test::pixel(image, 98, 20)));
    EXPECT_FALSE(isAccent(test::pixel(image, 101, 20)));
    // At 2x each edge is two device columns wide, still side by side.
    const QImage doubled = drawSlices(layer, {200, 40}, 2);
    for (int x : {198, 199, 200, 201})
        EXPECT_TRUE(isAccent(test::pixel(doubled, x, 40))) << x;
    EXPECT_FALSE(isAccent(test::pixel(doubled, 197, 40)));
    EXPECT_FALSE(isAccent(test::pixel(doubled, 202, 40)));
}

TEST(SliceMarks, numbersShowOnlyInSlicesWiderThan28Points)
{
    ASSERT_TRUE(test::useBundledFont());
    struct Case {
        double x0, x1;
        bool decorated;
        bool number;
    };
    const Case cases[] = {
        {20, 48, true, false},   // exactly 28 wide
        {20, 48.5, true, true},  // slightly wider
        {20, 120, false, false}, // undecorated: no numbers
    };
    for (const Case& c : cases) {
        const QImage image = drawSlices(sliceLayer({{7, c.x0, c.x1, {}, {}}}, true, c.decorated));
        // The number's box starts at (x0 + 10, 1), clear of the edges and flags.
        EXPECT_EQ(accentInside(image, QRect(static_cast<int>(c.x0) + 10, 2, 10, 10)), c.number)
            << c.x0 << "-" << c.x1;
    }
}

TEST(SliceMarks, aSliceStartingLeftOfTheViewKeepsItsNumberTenPointsIn)
{
    ASSERT_TRUE(test::useBundledFont());
    const QImage image = drawSlices(sliceLayer({{3, -50, 80, {}, {}}}, true));
    EXPECT_TRUE(accentInside(image, QRect(10, 2, 8, 10)));
    EXPECT_FALSE(accentInside(image, QRect(0, 2, 9, 10)));
}

TEST(SliceMarks, theFrontLayerDimsEverythingOutsideTheSlices)
{
    // No marks: the whole width at 0.55.
    const QImage empty = drawSlices(sliceLayer({}, true));
    for (int x : {0, 100, 199})
        EXPECT_NEAR(test::pixel(empty, x, 20).alphaF(), 0.55, 0.01) << x;
    // Inside a slice nothing is dimmed; its back layer tints it at 0.1.
    const SliceMarks::Mark mark{1, 50, 150, {}, {}};
    const QImage front = drawSlices(sliceLayer({mark}, true));
    EXPECT_NEAR(test::pixel(front, 20, 20).alphaF(), 0.55, 0.01);
    EXPECT_FALSE(test::painted(front, 100, 20));
    const QImage back = drawSlices(sliceLayer({mark, {2, 100, 180, {}, {}}}, false));
    EXPECT_NEAR(test::pixel(back, 120, 20).alphaF(), 0.1, 0.01); // overlap tinted once
    EXPECT_FALSE(test::painted(back, 20, 20));
}

TEST(SliceMarks, undecoratedLayersDrawNoFlags)
{
    const SliceMarks::Mark mark{1, 50, 150, {}, {}};
    // The start flag's triangle covers (52, 1) just right of the edge.
    EXPECT_TRUE(isAccent(test::pixel(drawSlices(sliceLayer({mark}, true, true)), 52, 1)));
    EXPECT_FALSE(test::painted(drawSlices(sliceLayer({mark}, true, false)), 52, 1));
}

TEST(SliceMarks, marksOfTheModelsSlicesInView)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    model->slices.set({{0, 100}, {100, 300}, {300, 1000}});
    model->sliceFadeInSamples.set(50);
    model->sliceFadeOutSamples.set(500);
    const auto x = [](double frame) { return frame - 200; }; // frame 200 at x 0
    EXPECT_TRUE(SliceMarks::of(*model, 500, x).empty()) << "slicer off";

    model->slicerEnabled.set(true);
    const std::vector<SliceMarks::Mark> marks = SliceMarks::of(*model, 500, x);
    // The first slice lies wholly left of the view; the others keep numbers 2, 3.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0], (SliceMarks::Mark{2, -100, 100, -50.0, -100.0})); // fade-out held to the length
    EXPECT_EQ(marks[1], (SliceMarks::Mark{3, 100, 800, 150.0, 300.0}));

    model->sliceFadeInSamples.set(0);
    model->sliceFadeOutSamples.set(0);
    const std::vector<SliceMarks::Mark> plain = SliceMarks::of(*model, 500, x);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_FALSE(plain[0].fadeInX || plain[0].fadeOutX);
}

LoopMarks loopLayer(LoopMarks::Marks marks, bool front, bool decorated = true)
{
    return {marks, front, decorated, kAccent, QColor(Qt::white), kDim};
}

QImage drawLoop(const LoopMarks& layer)
{
    return test::paintedImage({200, 40}, 1, [&](QPainter& p, QSizeF s) { layer.paint(p, s); });
}

TEST(LoopMarks, withoutACrossfadeTheBackLayerIsOnlyTheLoopTint)
{
    const QImage image = drawLoop(loopLayer({50, 150, {}, {}}, false));
    EXPECT_NEAR(test::pixel(image, 100, 20).alphaF(), 0.1, 0.01);
    EXPECT_NEAR(test::pixel(image, 140, 20).alphaF(), 0.1, 0.01);
    EXPECT_FALSE(test::painted(image, 40, 20));
    EXPECT_FALSE(test::painted(image, 160, 20));
}

TEST(LoopMarks, aCrossfadeTintsBothSidesWithDashedDiagonals)
{
    const QImage image = drawLoop(loopLayer({50, 150, 110.0, 10.0}, false));
    // Before the start: 0.08; the crossfade before the end: 0.1 and 0.14 over it.
    EXPECT_NEAR(test::pixel(image, 30, 3).alphaF(), 0.08, 0.01);
    EXPECT_GT(test::pixel(image, 120, 3).alphaF(), test::pixel(image, 100, 3).alphaF());
    // The diagonal from (110, 1) to (150, 39) is dashed: painted and gaps.
    int on = 0, off = 0;
    for (int x = 111; x < 149; ++x) {
        const int y = static_cast<int>(1 + (x + 0.5 - 110) * 38.0 / 40.0);
        (test::pixel(image, x, y).alphaF() > 0.4 ? on : off)++;
    }
    EXPECT_GT(on, 5);
    EXPECT_GT(off, 5);
}

TEST(LoopMarks, theFrontLayerDimsOnlyAfterTheLoopAndDrawsItsEdgesAndBadges)
{
    ASSERT_TRUE(test::useBundledFont());
    const QImage image = drawLoop(loopLayer({50.4, 150, {}, {}}, true));
    EXPECT_FALSE(test::painted(image, 20, 30));
    EXPECT_NEAR(test::pixel(image, 170, 30).alphaF(), 0.5, 0.01);
    EXPECT_TRUE(isAccent(test::pixel(image, 50, 30)));  // rnd(50.4) + 0.5
    EXPECT_TRUE(isAccent(test::pixel(image, 149, 30))); // rnd(150) − 0.5
    // The badges (13 × 13 at the top corners, inside the loop).
    EXPECT_TRUE(isAccent(test::pixel(image, 52, 11)));
    EXPECT_TRUE(isAccent(test::pixel(image, 147, 11)));
    const QImage plain = drawLoop(loopLayer({50.4, 150, {}, {}}, true, false));
    EXPECT_FALSE(test::painted(plain, 52, 11));
}

TEST(LoopMarks, marksFollowTheShownLoopWhileLoopEditingIsOn)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->load(test::rampBuffer(1000), {}, FrameRange{200, 600}, std::nullopt, 0);
    const auto x = [](double frame) { return frame / 10; };
    EXPECT_FALSE(LoopMarks::of(*model, x));
    model->toggleEditLoop();
    const auto marks = LoopMarks::of(*model, x);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->x0, 20);
    EXPECT_EQ(marks->x1, 60);
    ASSERT_EQ(model->loopCrossfadeFrames(), 0);
    EXPECT_FALSE(marks->fadeX || marks->sourceX);
}

} // namespace
} // namespace zorv::ui
