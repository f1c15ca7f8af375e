/*
 * Checks how zoom and centre frame determine the window of frames in view, and how zooming,
 * revealing and panning move it. The window's length is the frame count divided by the zoom, and
 * the centre is clamped so that the window stays inside the file. Other tests turn positions into
 * frames and settle which markers and loop points are shown.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

struct ViewportFixture : ::testing::Test {
    // Builds a new model each time, so zoom, cursor and selection from an earlier load in the same
    // test do not carry over.
    void load(int64_t frames)
    {
        model = sandbox.makeModel();
        model->load(test::rampBuffer(frames), {}, std::nullopt, std::nullopt, 0);
    }
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
};

// The closest zoom still shows 16 frames: 1600 / 16 gives 100 and 160000 / 16 gives 10000. Ten
// frames would give a limit below 1, so it is held at 1, which is also the lowest zoom.
TEST_F(ViewportFixture, ZoomLimitFollowsTheFrameCount)
{
    load(1600);
    EXPECT_EQ(model->zoomLimit(), 100.0);
    model->setZoom(100, 0.0);
    EXPECT_FALSE(model->canZoomIn());

    load(160000);
    model->setZoom(50000, 80000.0);
    EXPECT_EQ(model->zoom.peek(), 10000.0);
    EXPECT_EQ(model->viewport().length, 16.0);
    model->setZoom(0.25, 80000.0);
    EXPECT_EQ(model->zoom.peek(), 1.0);

    load(10);
    model->setZoom(8, 5.0);
    EXPECT_EQ(model->zoom.peek(), 1.0);
    EXPECT_FALSE(model->canZoomIn());
}

// The view treats no audio as one frame, which keeps its length above zero and puts the centre at
// 0.5. frameIndex still clamps to the real count and returns 0.
TEST_F(ViewportFixture, EmptyBufferBehavesAsOneFrame)
{
    model = sandbox.makeModel();
    const auto view = model->viewport();
    EXPECT_EQ(view.start, 0.0);
    EXPECT_EQ(view.length, 1.0);
    EXPECT_EQ(model->frameIndex(500, 100), 0);
    EXPECT_FALSE(model->canZoomIn());
    model->clampCenter();
    EXPECT_EQ(model->centerFrame.peek(), 0.5);
    model->zoomToFit();
    EXPECT_EQ(model->centerFrame.peek(), 0.5);
}

// The selection gets a margin of 2 % of its length on each side, so 1000 frames fill a window of
// 1040. Ten frames would ask for a zoom of about 9615, but the limit is 100000 / 16 = 6250.
TEST_F(ViewportFixture, ZoomToSelectionStopsAtTheLimit)
{
    load(100000);
    model->select(FrameRange{1000, 2000});
    model->zoomToSelection();
    EXPECT_DOUBLE_EQ(model->zoom.peek(), 100000.0 / 1040.0);
    EXPECT_DOUBLE_EQ(model->centerFrame.peek(), 1500.0);

    model->select(FrameRange{1000, 1010});
    model->zoomToSelection();
    EXPECT_EQ(model->zoom.peek(), 6250.0);
    EXPECT_EQ(model->centerFrame.peek(), 1005.0);

    // Near the start the window stays inside the file.
    model->select(FrameRange{0, 10000});
    model->zoomToSelection();
    EXPECT_DOUBLE_EQ(model->centerFrame.peek(), model->viewport().length / 2);
    EXPECT_EQ(model->viewport().start, 0.0);
}

// A frame outside the view is placed 2 % of the window after its left edge: with 100000 frames in
// view, 150000 gives a start of 148000. For 399999 that would be 397999, and the clamp brings it
// back to 300000.
TEST_F(ViewportFixture, RevealPlacesTheFrameNearTheLeftEdge)
{
    load(400000);
    model->setZoom(4, 0.0);
    ASSERT_EQ(model->viewport().start, 0.0);
    ASSERT_EQ(model->viewport().length, 100000.0);
    model->reveal(50000); // inside: no change
    EXPECT_EQ(model->viewport().start, 0.0);
    model->reveal(150000);
    EXPECT_EQ(model->viewport().start, 148000.0);
    model->reveal(10000); // left of the view: also 2 % before it
    EXPECT_EQ(model->viewport().start, 8000.0);
    model->reveal(399999); // the clamp keeps the window in the file
    EXPECT_EQ(model->viewport().start, 300000.0);

    load(400000);
    model->reveal(300000); // at zoom 1 the view never moves
    EXPECT_EQ(model->centerFrame.peek(), 200000.0);
}

// The anchor is the hovered point if there is one, otherwise the cursor while it lies in the
// window, otherwise the window's middle. A cursor exactly on the window's end still counts as
// inside.
TEST_F(ViewportFixture, ZoomKeepsItsAnchor)
{
    load(100000);
    model->cursorFrame.set(25000);
    EXPECT_EQ(model->zoomAnchor(), 25000.0); // the cursor, inside the view
    model->zoomIn();
    EXPECT_EQ(model->zoom.peek(), 2.0);
    // The cursor keeps its place at a quarter of the window.
    EXPECT_DOUBLE_EQ(model->viewport().start + 0.25 * model->viewport().length, 25000.0);

    model->waveHover = AudioEditorModel::WaveHover{50, 100};
    EXPECT_DOUBLE_EQ(model->zoomAnchor(), model->viewport().start + 0.5 * model->viewport().length);
    model->waveHover.reset();
    model->cursorFrame.set(99000); // outside the window: its middle
    const auto view = model->viewport();
    EXPECT_EQ(model->zoomAnchor(), view.start + view.length / 2);
    model->cursorFrame.set(static_cast<int64_t>(view.start + view.length));
    EXPECT_EQ(model->zoomAnchor(), view.start + view.length);
}

TEST_F(ViewportFixture, FramesUnderPositions)
{
    load(1000);
    // The right edge gives the frame count itself, one past the last frame.
    EXPECT_EQ(model->frameIndex(100, 100), 1000);
    EXPECT_EQ(model->frameIndex(-50, 100), 0);
    EXPECT_EQ(model->frameIndex(0.25, 100), 3); // 2.5 rounds away from zero

    model->select(FrameRange{100, 200});
    // Ten frames fall on each point, so 20 is frame 200, which the half-open selection no longer
    // contains, and 10.1 is frame 101.
    EXPECT_EQ(model->selectionAt(20, 100), std::nullopt); // right at the upper end
    EXPECT_EQ(model->selectionAt(10.1, 100), (FrameRange{100, 200}));

    model->pan(50, 100); // at zoom 1 panning shows nothing new
    EXPECT_EQ(model->centerFrame.peek(), 500.0);

    model->verticalZoomDb.set(33);
    model->verticalZoomIn();
    model->verticalZoomIn();
    // The second call changes nothing, as 36 is the upper limit; -12 is the lower one.
    EXPECT_EQ(model->verticalZoomDb.peek(), 36);
    model->verticalZoomDb.set(-9);
    model->verticalZoomOut();
    model->verticalZoomOut();
    EXPECT_EQ(model->verticalZoomDb.peek(), -12);

    model->markerFrames.set(AudioEditorMarkers({50}));
    model->loopPoints.set(FrameRange{100, 200});
    EXPECT_EQ(model->shownMarkerFrames(), (std::vector<int64_t>{50, 100, 200}));
    model->editLoopEnabled.set(true);
    EXPECT_EQ(model->shownMarkerFrames(), (std::vector<int64_t>{50}));
}

// The views draw the loop's points as markers only outside loop-edit and
// slice mode, where the loop is drawn as a loop or not at all.
TEST_F(ViewportFixture, TheLoopsPointsAreMarkersOnlyOutsideLoopEditAndSliceMode)
{
    // toggle points to the member function that switches the mode on; null leaves the model as
    // loaded.
    struct Mode {
        const char* name;
        void (AudioEditorModel::*toggle)();
        std::vector<int64_t> markers;
        std::optional<FrameRange> loopShown;
    };
    const Mode modes[] = {
        {"neither", nullptr, {50, 100, 200}, FrameRange{100, 200}},
        {"loop edit", &AudioEditorModel::toggleEditLoop, {50}, std::nullopt},
        {"slice", &AudioEditorModel::toggleSlicer, {50}, std::nullopt},
    };
    for (const Mode& mode : modes) {
        model = sandbox.makeModel();
        model->load(test::rampBuffer(1000), {50}, FrameRange{100, 200}, std::nullopt, 0);
        // The outer parentheses are required, because a call binds more tightly than the member
        // pointer operator.
        if (mode.toggle)
            ((*model).*mode.toggle)();
        EXPECT_EQ(model->shownMarkerFrames(), mode.markers) << mode.name;
        EXPECT_EQ(model->shownLoopPoints(), mode.loopShown) << mode.name;
    }
}

} // namespace
} // namespace zorv
