/*
 * Sends synthesized Qt mouse events to the input widgets of the wave area and the time ruler, then
 * checks what they leave in the model: cursor, selection, zoom, time unit, hover and stroke. The
 * fixture gives each test a model and a shown body of its own. With a frame to a point, the x of
 * an event on the wave area is also the frame expected back. Presses and releases come from QTest,
 * while moves are built by hand so that they state which button is held.
 */
#include "ui/body/AudioEditorBody.h"
#include "ui/body/AudioEditorTimeRuler.h"
#include "ui/body/AudioEditorWaveArea.h"
#include "ui/pointer/PointerBridge.h"

#include "BodyTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QTest>

namespace zorv::ui {
namespace {

// Synthesized pointer events through the body's real input layers: a
// 1,000-frame file in a 1,000-point wave area (one frame per point).
class BodyInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.loadSilence(1000);
        body = std::make_unique<AudioEditorBody>(*model, test::theme(), AudioEditorLayout::documentWindow());
        body->resize(1024, 220);
        body->show();
        QCoreApplication::processEvents();
        // A body 1024 wide must leave exactly 1000 points to the wave area. At another width no x
        // below would match its frame, so a failure here ends the test before its body runs.
        ASSERT_EQ(body->waveArea().width(), 1000);
    }

    QWidget* wave() { return &body->waveArea().input(); }
    QWidget* ruler() { return &body->timeRuler().input(); }

    // A step of a left drag: no button caused the event, but the left one is held during it. It is
    // delivered before the call returns, so expectations can follow directly.
    static void move(QWidget* w, QPoint p)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }

    static void hoverAt(QWidget* w, QPoint p)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }

    test::BodyModel model;
    // Built on the model, so declared after it and destroyed before it.
    std::unique_ptr<AudioEditorBody> body;
};

TEST_F(BodyInputTest, clickPlacesTheCursorAndOnlyFivePointsSelect)
{
    QTest::mousePress(wave(), Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseRelease(wave(), Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(model->cursorFrame.peek(), 100);
    EXPECT_FALSE(model->selection.peek());

    // The delay of 1000 ms keeps this press apart from the click before it at the same point.
    QTest::mousePress(wave(), Qt::LeftButton, {}, QPoint(100, 50), 1000);
    // 104 is four points from the press, one too few. At 105 the selection appears, and it starts
    // at the press, 100, not where the threshold was passed.
    move(wave(), QPoint(104, 50));
    EXPECT_FALSE(model->selection.peek());
    move(wave(), QPoint(105, 50));
    EXPECT_EQ(model->selection.peek(), (FrameRange{100, 105}));
    QTest::mouseRelease(wave(), Qt::LeftButton, {}, QPoint(105, 50));
    EXPECT_EQ(model->selection.peek(), (FrameRange{100, 105}));
}

TEST_F(BodyInputTest, doubleClickSelectsAll)
{
    QTest::mouseDClick(wave(), Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_EQ(model->selection.peek(), (FrameRange{0, 1000}));
}

TEST_F(BodyInputTest, rulerClickTogglesAndADragZoomsWithoutToggling)
{
    QTest::mouseClick(ruler(), Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_EQ(model->timeUnit.peek(), AudioEditorTimeUnit::samples);

    QTest::mousePress(ruler(), Qt::LeftButton, {}, QPoint(500, 5), 1000);
    // From y 5 to 69 is 64 points down, which brings the zoom to 2.0.
    move(ruler(), QPoint(500, 69));
    EXPECT_DOUBLE_EQ(model->zoom.peek(), 2.0);
    QTest::mouseRelease(ruler(), Qt::LeftButton, {}, QPoint(500, 69));
    EXPECT_EQ(model->timeUnit.peek(), AudioEditorTimeUnit::samples);
}

TEST_F(BodyInputTest, hoverCursorResizesNearASelectionEdge)
{
    model->selection.set(FrameRange{200, 400});
    QCoreApplication::processEvents(); // the area follows the new edges
    // Six points inside the edge at 200 still resizes; 300 is 100 points from both edges.
    hoverAt(wave(), QPoint(206, 50));
    EXPECT_EQ(wave()->cursor().shape(), Qt::SizeHorCursor);
    ASSERT_TRUE(model->waveHover);
    EXPECT_EQ(model->waveHover->x, 206);
    hoverAt(wave(), QPoint(300, 50));
    EXPECT_EQ(wave()->cursor().shape(), Qt::IBeamCursor);
    // Spectral mode: the crosshair, no resize cursor at the edges.
    model->spectralEnabled.set(true);
    QCoreApplication::processEvents();
    hoverAt(wave(), QPoint(200, 50));
    EXPECT_EQ(wave()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(model->spectralBrushPoint.peek(), (AudioEditorModel::Point{200, 50}));
}

// Over the spectrogram a left drag paints; a middle drag selects, as an
// Alt-drag does where the window manager lets Alt-drag through.
TEST_F(BodyInputTest, middleDragSelectsOverTheSpectrogram)
{
    model->spectralEnabled.set(true);
    QCoreApplication::processEvents();

    QTest::mousePress(wave(), Qt::MiddleButton, {}, QPoint(100, 50), 1000);
    EXPECT_FALSE(model->spectralStroke);
    EXPECT_TRUE(PointerBridgeHost::alternateButtonHeld());
    // Built here because move() would report the left button as held.
    QMouseEvent drag(QEvent::MouseMove, QPointF(200, 50), wave()->mapToGlobal(QPointF(200, 50)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wave(), &drag);
    QTest::mouseRelease(wave(), Qt::MiddleButton, {}, QPoint(200, 50));
    EXPECT_EQ(model->selection.peek(), (FrameRange{100, 200}));
    EXPECT_FALSE(PointerBridgeHost::alternateButtonHeld());

    // A left drag after it paints again and leaves the selection alone.
    QTest::mousePress(wave(), Qt::LeftButton, {}, QPoint(500, 50), 5000);
    EXPECT_TRUE(model->spectralStroke);
    move(wave(), QPoint(600, 50));
    QTest::mouseRelease(wave(), Qt::LeftButton, {}, QPoint(600, 50));
    EXPECT_EQ(model->selection.peek(), (FrameRange{100, 200}));

    // A middle double click selects the whole file, as with Alt.
    model->selection.set(std::nullopt);
    QTest::mouseDClick(wave(), Qt::MiddleButton, {}, QPoint(300, 50), 9000);
    EXPECT_EQ(model->selection.peek(), (FrameRange{0, 1000}));
}

TEST_F(BodyInputTest, rightClickAsksForTheMenuOfTheSpot)
{
    model->selection.set(FrameRange{200, 400});
    QCoreApplication::processEvents();
    QStringList shown;
    // Takes the menu instead of showing it, and deletes it once its texts are noted.
    body->waveArea().input().presentMenu = [&shown](QMenu* menu, QPoint) {
        for (QAction* action : menu->actions())
            shown << action->text();
        delete menu;
    };
    QTest::mousePress(wave(), Qt::RightButton, {}, QPoint(300, 50));
    QTest::mouseRelease(wave(), Qt::RightButton, {}, QPoint(300, 50));
    EXPECT_EQ(shown, QStringList{"Set loop markers here"});
}

} // namespace
} // namespace zorv::ui
