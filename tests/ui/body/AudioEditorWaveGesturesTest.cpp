/*
 * Drives the wave area's pointer, wheel and pinch gestures and the time ruler's drag directly with
 * coordinates, then reads the result from the model. What a gesture must remember between events,
 * such as a brush stroke, a dragged edge, the zoom a pinch began with or a ruler press, is held in
 * the model, so each test also checks that ending the gesture clears or keeps the right state.
 * With as many points as frames, an x is also a frame number until the zoom changes.
 */
#include "ui/body/AudioEditorWaveGestures.h"
#include "ui/body/AudioEditorZoomGestures.h"

#include "BodyTestSupport.h"

#include <gtest/gtest.h>

#include <QMenu>

namespace zorv::ui {
namespace {

namespace Z = AudioEditorZoomGestures;

// A 1,000-frame file in a 1,000-point area: one point per frame at zoom 1.
class WaveGesturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.loadSilence(1000);
        // The model asks this function for the Alt key, so a test can flip the flag in the middle
        // of a gesture sequence without a keyboard.
        model->alternateKeyHeld = [this] { return alt; };
    }

    AudioEditorWaveGestures gestures() { return AudioEditorWaveGestures(*model, 1000, 200); }

    test::BodyModel model;
    bool alt = false;
};

TEST_F(WaveGesturesTest, clickPlacesTheCursorAndDragSelectsFromFivePoints)
{
    auto g = gestures();
    g.down({100, 50}, false);
    g.up();
    EXPECT_EQ(model->cursorFrame.peek(), 100);
    EXPECT_FALSE(model->selection.peek());

    // Four points of travel still count as a click; the fifth starts a selection from the press at
    // 100, not from where the threshold was crossed.
    g.down({100, 50}, false);
    g.drag({104, 50});
    EXPECT_FALSE(model->selection.peek());
    g.drag({105, 50});
    EXPECT_EQ(model->selection.peek(), (FrameRange{100, 105}));
    g.up();
    EXPECT_EQ(model->selection.peek(), (FrameRange{100, 105}));
}

TEST_F(WaveGesturesTest, doubleClickSelectsAllUnlessPainting)
{
    auto g = gestures();
    g.doubleClick({10, 10});
    EXPECT_EQ(model->selection.peek(), (FrameRange{0, 1000}));

    model->selection.set(std::nullopt);
    model->spectralEnabled.set(true);
    g.doubleClick({10, 10});
    EXPECT_FALSE(model->selection.peek());
    alt = true; // Alt hands the gesture to the waveform
    g.doubleClick({10, 10});
    EXPECT_EQ(model->selection.peek(), (FrameRange{0, 1000}));
}

TEST_F(WaveGesturesTest, shiftPressExtendsFromTheFartherEnd)
{
    model->selection.set(FrameRange{100, 200});
    auto g = gestures();
    // Frame 120 is 20 from the lower end and 80 from the upper one, so 200 stays fixed and the
    // lower end moves to the pointer.
    g.down({120, 5}, true);
    EXPECT_EQ(model->selection.peek(), (FrameRange{120, 200}));
    EXPECT_TRUE(model->resizingEdge.peek());
    g.up();
    EXPECT_FALSE(model->resizingEdge.peek());
}

TEST_F(WaveGesturesTest, spectralPressPaintsAndRightPressTakesTheOtherBrush)
{
    model->spectralEnabled.set(true);
    model->spectralIntensity.set(100);
    auto g = gestures();
    EXPECT_TRUE(g.painting());
    g.down({500, 100}, false);
    ASSERT_TRUE(model->spectralStroke);
    EXPECT_EQ(model->cursorFrame.peek(), 0); // not a waveform press
    g.drag({520, 100});
    g.up();
    EXPECT_FALSE(model->spectralStroke);

    EXPECT_TRUE(g.rightDown({300, 100}));
    ASSERT_TRUE(model->spectralStroke);
    EXPECT_EQ(model->spectralBrush.peek(), AudioEditorSpectral::Brush::attenuate); // shown brush unchanged
    g.up();

    // With Alt held the right press is refused and the left press goes to the waveform, placing
    // the cursor instead of painting.
    alt = true;
    EXPECT_FALSE(g.rightDown({300, 100}));
    g.down({300, 100}, false);
    EXPECT_FALSE(model->spectralStroke);
    g.up();
    EXPECT_EQ(model->cursorFrame.peek(), 300);
}

TEST_F(WaveGesturesTest, hoverFeedsTheZoomAnchorAndOnlyInSpectralModeTheBrush)
{
    auto g = gestures();
    g.hover(QPointF(250, 40));
    ASSERT_TRUE(model->waveHover);
    EXPECT_EQ(model->waveHover->x, 250);
    EXPECT_EQ(model->waveHover->width, 1000);
    EXPECT_FALSE(model->spectralBrushPoint.peek());

    model->spectralEnabled.set(true);
    g.hover(QPointF(260, 40));
    EXPECT_EQ(model->spectralBrushPoint.peek(), (AudioEditorModel::Point{260, 40}));
    // Leaving the area must clear both points, or the zoom anchor and the brush would stay where
    // the pointer last was.
    g.hover(std::nullopt);
    EXPECT_FALSE(model->waveHover);
    EXPECT_FALSE(model->spectralBrushPoint.peek());
}

TEST_F(WaveGesturesTest, wheelZoomsAroundThePointerThenPans)
{
    auto g = gestures();
    // Zoom 2 shows 500 frames, so the window starts at 125: 125 + 0.25 × 500 = 250.
    g.wheel(0, 240, {250, 0});
    EXPECT_DOUBLE_EQ(model->zoom.peek(), 2.0);
    // Frame 250 stays under x 250.
    EXPECT_NEAR(model->viewport().start + 250.0 / 1000 * model->viewport().length, 250.0, 1e-9);
    const double start = model->viewport().start;
    // 100 points at half a frame each move the window by 50 frames.
    g.wheel(-100, 0, {250, 0});
    EXPECT_DOUBLE_EQ(model->zoom.peek(), 2.0);
    EXPECT_NEAR(model->viewport().start, start + 50, 1e-9);
}

TEST_F(WaveGesturesTest, pinchScalesTheZoomOfItsFirstEvent)
{
    model->zoom.set(2.0);
    auto g = gestures();
    g.magnify(1.1, {500, 0});
    // Scales are measured from the start of the pinch, so this gives 2.0 × 1.21 = 2.42 and not 2.0
    // × 1.1 × 1.21. After the end, the next pinch starts from 2.42.
    g.magnify(1.21, {500, 0});
    EXPECT_NEAR(model->zoom.peek(), 2.42, 1e-12);
    g.magnifyEnd();
    EXPECT_FALSE(model->magnifyStartZoom);
    Z::magnifyZoom(*model, 2.0, {500, 0}, 1000);
    EXPECT_NEAR(model->zoom.peek(), 4.84, 1e-12);
}

TEST_F(WaveGesturesTest, rulerClickTogglesAndADragZoomsWithoutToggling)
{
    Z::rulerPress(*model, {300, 5}, 1000);
    Z::rulerDrag(*model, {301, 6}, 1000); // under 3 points: still a click
    Z::rulerRelease(*model);
    EXPECT_EQ(model->timeUnit.peek(), AudioEditorTimeUnit::samples);

    Z::rulerPress(*model, {300, 5}, 1000);
    // 64 points down double the zoom, around the frame under the press at x 300.
    Z::rulerDrag(*model, {300, 69}, 1000);
    EXPECT_DOUBLE_EQ(model->zoom.peek(), 2.0);
    EXPECT_NEAR(model->viewport().start + 0.3 * model->viewport().length, 300.0, 1e-9);
    // The zoom follows the height relative to the press, so returning there restores 1.0. The
    // press remains a drag even so, and its release must not toggle the unit.
    Z::rulerDrag(*model, {300, 5}, 1000); // back to the press height
    EXPECT_DOUBLE_EQ(model->zoom.peek(), 1.0);
    Z::rulerRelease(*model);
    EXPECT_EQ(model->timeUnit.peek(), AudioEditorTimeUnit::samples);
    EXPECT_FALSE(model->rulerDrag);

    Z::rulerPress(*model, {300, 5}, 1000);
    // A cancelled press leaves nothing for the release to act on, so the unit stays as it was.
    Z::rulerCancel(*model);
    Z::rulerRelease(*model);
    EXPECT_EQ(model->timeUnit.peek(), AudioEditorTimeUnit::samples);
}

} // namespace
} // namespace zorv::ui
