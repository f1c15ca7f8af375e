/*
 * Checks a layer that draws playhead lines over a waveform, from the column arithmetic to the
 * painted pixels, and then the path and colours of a small arrow badge. The fixture loads a
 * 1000-frame buffer into a model and lays a 200-point overlay on a parent widget, so a frame
 * divided by 5 gives its x. Tests set the model's playheads, let the event loop run, and only then
 * read pixels or line counts, because the overlay catches up through events.
 */
#include "ui/playhead/PlayheadOverlay.h"
#include "ui/playhead/ResizeArrow.h"
#include "ui/waveform/WaveformView.h"

#include "ui/support/ViewTestSupport.h"

#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace zorv::ui {
namespace {

// Several rounds, because handling one event can post another. The number is fixed and no
// condition is awaited, so use runMainLoopUntil where a test can name what it waits for.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(PlayheadOverlay, placesHeadsOnWholePointsInsideTheView)
{
    const FrameMapping mapping{0, 1000, 200}; // 5 frames a point
    struct Case {
        double frame;
        std::optional<double> x;
    };
    // Frame 1000 gives 1000 / 5 = 200, one past the last column, and is pulled back to 199. Frame
    // 1000.5 gives 200.1 and yields no head at all.
    const Case cases[] = {
        {0, 0},       {502.5, 100},  // 100.5 → 100
        {1000, 199},  // exactly at the width: the last column
        {1000.5, {}}, // beyond it
        {-0.5, {}},   // left of 0
    };
    for (const Case& c : cases) {
        const std::vector<double> xs = PlayheadOverlay::headXs({{1, c.frame}}, mapping);
        if (c.x)
            EXPECT_EQ(xs, std::vector<double>{*c.x}) << c.frame;
        else
            EXPECT_TRUE(xs.empty()) << c.frame;
    }
}

struct OverlayFixture : ::testing::Test {
    void SetUp() override
    {
        model = sandbox.makeModel();
        model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
        parent.resize(200, 50);
        overlay = new PlayheadOverlay(*model, QColor(0, 255, 0), &parent);
        overlay->setGeometry(0, 0, 200, 50);
        parent.show();
        settle();
    }

    // Members die in reverse order: first the parent, which deletes the overlay as its child, then
    // the model the overlay refers to, then the sandbox that made the model. Keep this order.
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
    QWidget parent;
    PlayheadOverlay* overlay = nullptr;
};

TEST_F(OverlayFixture, aPlayheadAtTheRightEdgeLandsInTheLastColumn)
{
    model->playheads.set({{1, 1000.0}});
    settle();
    const QImage image = test::grabbed(*overlay);
    EXPECT_EQ(test::pixel(image, 199, 25), QColor(0, 255, 0));
    EXPECT_FALSE(test::painted(image, 198, 25));
    EXPECT_EQ(test::pixel(image, 199, 49), QColor(0, 255, 0)); // the full height
}

TEST_F(OverlayFixture, linesArePooledHiddenAndShownAgainWithoutNewOnes)
{
    // At 5 frames a point these heads stand at x 20, 40 and 60.
    model->playheads.set({{1, 100.0}, {2, 200.0}, {3, 300.0}});
    settle();
    EXPECT_EQ(overlay->poolSize(), 3);
    model->playheads.set({{1, 100.0}});
    settle();
    // The two spare lines stay in the pool, hidden, so the pool keeps its size while the shown
    // count drops to 1.
    EXPECT_EQ(overlay->poolSize(), 3);
    EXPECT_EQ(overlay->shownCount(), 1);
    const QImage one = test::grabbed(*overlay);
    EXPECT_TRUE(test::painted(one, 20, 10));
    EXPECT_FALSE(test::painted(one, 40, 10));
    model->playheads.set({{1, 100.0}, {2, 200.0}, {3, 300.0}});
    settle();
    EXPECT_EQ(overlay->poolSize(), 3);
    EXPECT_TRUE(test::painted(test::grabbed(*overlay), 40, 10));
    model->playheads.set({});
    settle();
    EXPECT_FALSE(test::painted(test::grabbed(*overlay), 20, 10));
}

TEST_F(OverlayFixture, linesFollowAResizeAndLetThePointerThrough)
{
    model->playheads.set({{1, 500.0}});
    settle();
    overlay->resize(200, 80);
    settle();
    // Row 79 exists only since the resize from 50 to 80 points, so paint there proves that the
    // line grew too.
    EXPECT_TRUE(test::painted(test::grabbed(*overlay), 100, 79));
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt skips widgets that are transparent for the mouse, so a visible overlay at this point
    // still gives null.
    EXPECT_EQ(parent.childAt(100, 10), nullptr);
}

TEST_F(OverlayFixture, playbackTicksAndCursorMovesNeverRebuildTheWaveform)
{
    auto* lane = new WaveformView(&parent);
    lane->setGeometry(0, 0, 200, 50);
    // The lane was created after the overlay and would otherwise be stacked on top of it.
    lane->lower();
    lane->show();
    WaveformSourceTracker sources;
    // The refresh reads the source and the viewport, but neither the playheads nor the cursor
    // frame, which is why the ticks below must leave the rebuild count alone.
    ObservedRefresh laneRefresh(lane, [&] {
        const AudioEditorModel::Viewport view = model->viewport();
        lane->setSamples({sources.source(*model), std::nullopt, view.start, view.start + view.length,
                          QColor(Qt::white), 1.0});
    });
    laneRefresh.start();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return lane->rebuildCount() == 1; }));
    for (int tick = 0; tick < 30; ++tick) {
        model->playheads.set({{1, tick * 30.0}});
        model->cursorFrame.set(tick * 7);
        settle();
    }
    // Grabbing paints the whole tree, so a rebuild put off until painting would be counted as
    // well.
    test::grabbed(parent);
    EXPECT_EQ(lane->rebuildCount(), 1);
    EXPECT_EQ(overlay->shownCount(), 1);

    // A zoom changes the window: exactly one rebuild.
    model->setZoom(2.0, 500.0, 100.0, 200.0);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return lane->rebuildCount() == 2; }));
    // Gives a surplus third rebuild the chance to happen before the count is checked.
    settle();
    EXPECT_EQ(lane->rebuildCount(), 2);
}

TEST(ResizeArrow, headsAreHalfTheHeightDeepOnBothEndsOfTheShaft)
{
    // Half of the height 5 is 2.5, so the heads reach from the ends to x 2.5 and 14 - 2.5 = 11.5.
    // Two elements make the shaft and three make each head.
    const QPainterPath arrow = ResizeArrow::path(QRectF(0, 0, 14, 5));
    ASSERT_EQ(arrow.elementCount(), 8);
    EXPECT_EQ(QPointF(arrow.elementAt(0)), QPointF(0, 2.5));
    EXPECT_EQ(QPointF(arrow.elementAt(1)), QPointF(14, 2.5));
    EXPECT_EQ(QPointF(arrow.elementAt(2)), QPointF(2.5, 0));
    EXPECT_EQ(QPointF(arrow.elementAt(4)), QPointF(2.5, 5));
    EXPECT_EQ(QPointF(arrow.elementAt(5)), QPointF(11.5, 0));
    EXPECT_EQ(QPointF(arrow.elementAt(7)), QPointF(11.5, 5));
    EXPECT_TRUE(arrow.elementAt(2).isMoveTo() && arrow.elementAt(5).isMoveTo());
}

TEST(ResizeArrow, theBadgeShowsAWhiteArrowOnTheCursorColour)
{
    const QColor cursor(40, 80, 200, 200);
    const QImage image = test::paintedImage({22, 12}, 2, [&](QPainter& p, QSizeF s) {
        ResizeArrow::paintBadge(p, QRectF(QPointF(0, 0), s), cursor);
    });
    // The image has two pixels a point: pixel (22, 12) is point (11, 6), the badge's centre, and
    // pixel (22, 4) is point (11, 2), above the shaft.
    EXPECT_EQ(test::pixel(image, 22, 12), QColor(255, 255, 255)); // the shaft at y 6
    EXPECT_EQ(test::pixel(image, 22, 4).alpha(), 200);           // background keeps its alpha
    EXPECT_NEAR(test::pixel(image, 22, 4).blue(), 200, 1);
}

} // namespace
} // namespace zorv::ui
