#include "ui/view/AudioEditorOverviewGeometry.h"

#include "editor/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

TEST(AudioEditorOverviewGeometry, LinesStayInsideTheStrip)
{
    const AudioEditorOverviewGeometry g{1000, 200, 55};
    struct Case {
        double frame;
        double cursorX;
        double playheadX;
    };
    const Case cases[] = {
        {0, 0, 0},
        {2.5, 1, 0},       // 0.5 point: the cursor rounds half away, the playhead floors
        {997.6, 200 - 1, 199},
        {1000, 199, 199},  // the very end is drawn in the last column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(g.cursorX(c.frame), c.cursorX);
        EXPECT_EQ(g.playheadX(c.frame), c.playheadX);
    }
    EXPECT_EQ(g.centreLineY(), 28); // 27.5 rounds away from zero
}

TEST(AudioEditorOverviewGeometry, SelectionBandAndWindowKeepTheirSmallestSizes)
{
    const AudioEditorOverviewGeometry g{1'000'000, 576, 55};
    EXPECT_EQ(g.selectionBand({500'000, 500'001}), QRectF(288, 0, 1, 55));
    EXPECT_EQ(g.selectionBand({0, 500'000}), QRectF(0, 0, 288, 55));

    // A window of a few frames at the end: 3 points wide, its left edge at w − 3.
    const auto atEnd = g.window(999'990, 10);
    EXPECT_EQ(atEnd.frame, QRectF(573, 0, 3, 55));
    EXPECT_EQ(atEnd.rightShade.width(), 0);
    const auto middle = g.window(250'000, 500'000);
    EXPECT_EQ(middle.leftShade, QRectF(0, 0, 144, 55));
    EXPECT_EQ(middle.rightShade, QRectF(432, 0, 144, 55));
    EXPECT_EQ(middle.frame, QRectF(144, 0, 288, 55));
}

class OverviewGestures : public ::testing::Test {
protected:
    void load(int64_t frames)
    {
        model->load(test::rampBuffer(frames), {}, std::nullopt, std::nullopt, 0);
    }
    // Zoomed in on the window 0 ... frames ÷ zoom.
    void zoomInAtStart(double zoom)
    {
        model->setZoom(zoom, 0);
        model->centerFrame.set(0);
        model->clampCenter();
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    AudioEditorOverviewGestures gestures{*model};
};

TEST_F(OverviewGestures, PressOutsideTheWindowRecentres)
{
    load(100'000);
    zoomInAtStart(10); // window 0 ... 10,000
    gestures.press(100, 200);  // frame 50,000
    EXPECT_EQ(gestures.grabOffset(), 0);
    EXPECT_DOUBLE_EQ(model->viewport().start, 45'000);
}

TEST_F(OverviewGestures, PressInsideTheWindowGrabsItAndADragKeepsTheGrabbedFrameUnderThePointer)
{
    load(100'000);
    zoomInAtStart(10);
    const double startBefore = model->viewport().start;
    gestures.press(15, 200); // frame 7,500, inside 0 ... 10,000
    EXPECT_DOUBLE_EQ(gestures.grabOffset(), 2'500);
    EXPECT_DOUBLE_EQ(model->viewport().start, startBefore); // no jump

    gestures.drag(115, 200); // frame 57,500 under the pointer
    const auto view = model->viewport();
    EXPECT_DOUBLE_EQ(view.start + view.length / 2 + gestures.grabOffset(), 57'500);
}

TEST_F(OverviewGestures, AtZoomOneEveryPressRecentres)
{
    load(1000);
    gestures.press(50, 100);
    EXPECT_EQ(gestures.grabOffset(), 0);
    // The whole file is shown: clamping puts the centre back in the middle.
    EXPECT_DOUBLE_EQ(model->centerFrame.get(), 500);
}

TEST_F(OverviewGestures, EmptyBufferPressStillWritesAndClamps)
{
    gestures.press(30, 100);
    EXPECT_DOUBLE_EQ(model->centerFrame.get(), 0.5); // one frame, centred
}

TEST_F(OverviewGestures, ScrollZoomsAboutThePointerThenPans)
{
    load(100'000);
    gestures.scroll(0, 240, 100, 200); // doubles about frame 50,000
    EXPECT_DOUBLE_EQ(model->zoom.get(), 2);
    EXPECT_DOUBLE_EQ(model->viewport().start, 25'000);
    gestures.scroll(0, -240, 100, 200);
    EXPECT_DOUBLE_EQ(model->zoom.get(), 1);

    model->setZoom(4, 50'000); // window 37,500 ... 62,500
    gestures.scroll(20, 0, 0, 200); // 20 points of 200 span 10,000 frames: back by that
    EXPECT_DOUBLE_EQ(model->viewport().start, 27'500);

    // Both deltas: zoom first (about frame 0 at x 0), then pan.
    model->zoomToFit();
    gestures.scroll(-20, 240, 0, 200);
    EXPECT_DOUBLE_EQ(model->zoom.get(), 2);
    EXPECT_DOUBLE_EQ(model->viewport().start, 10'000);
}

TEST_F(OverviewGestures, DoubleClickShowsTheWholeFile)
{
    load(100'000);
    model->setZoom(8, 10'000);
    gestures.doubleClick();
    EXPECT_DOUBLE_EQ(model->zoom.get(), 1);
}

} // namespace
} // namespace zorv::ui
