/*
 * Exercises the overview strip on a model of 8000 frames shown 400 points wide, so one point
 * stands for 20 frames. Slice and loop marks come from static helpers fed with the model and a
 * geometry, and are compared in points. Wheel and mouse events go to the strip's input child
 * instead, and are judged by the zoom and viewport they leave in the model that the strip shares
 * with the test.
 */
#include "ui/view/AudioEditorOverview.h"

#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/kit/ViewKit.h"
#include "ui/support/ViewTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace zorv::ui {
namespace {

class Overview : public ::testing::Test {
protected:
    void SetUp() override
    {
        model->load(test::rampBuffer(8000), {}, std::nullopt, std::nullopt, 0);
        strip.resize(400, 55);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip, test::mustHappenWithinMs));
    }

    // Sends the event straight to the input child, so its effect on the model can be read as soon
    // as this returns. The pointer stays at x 200, the middle of the strip.
    void wheel(QPoint pixels, QPoint angle, Qt::ScrollPhase phase)
    {
        QWidget* input = &strip.input();
        QWheelEvent event(QPointF(200, 20), input->mapToGlobal(QPointF(200, 20)), pixels, angle, Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(input, &event);
    }

    // Paints the back layer alone into an image at scale 1, so image pixels match strip points and
    // no waveform covers the tint.
    QImage below() const
    {
        return test::paintedImage(QSizeF(400, 55), 1.0, [&](QPainter& painter, QSizeF size) {
            AudioEditorOverview::paintBelow(painter, size, *model, theme);
        });
    }

    // The order of these members matters: the strip is built from the model and the theme, so both
    // come before it and outlive it.
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    AudioEditorTheme theme = AudioEditorTheme::standard();
    AudioEditorOverview strip{*model, theme};
};

TEST_F(Overview, SliceMarksSpanTheWholeFileOnlyWhileTheSlicerIsOn)
{
    const AudioEditorOverviewGeometry g = AudioEditorOverviewGeometry::of(*model, QSizeF(400, 55));
    model->sliceMode.set(AudioEditorSlicer::Mode::grid);
    model->sliceDivisions.set(4);
    // A fade that is not zero, so that the missing fadeInX further down shows the strip leaving it
    // out.
    model->sliceFadeInSamples.set(100);
    EXPECT_FALSE(AudioEditorOverview::sliceMarks(*model, g).has_value());
    const QColor plain = below().pixelColor(150, 10);

    model->toggleSlicer();
    const auto marks = AudioEditorOverview::sliceMarks(*model, g);
    ASSERT_TRUE(marks.has_value());
    ASSERT_EQ(marks->size(), 4u);
    EXPECT_EQ((*marks)[1].number, 2);
    // Four divisions of 8000 frames are 2000 frames each, or 100 points: the second slice covers
    // 100 ... 200, which holds the sampled pixel at x 150.
    EXPECT_DOUBLE_EQ((*marks)[1].x0, 100);
    EXPECT_DOUBLE_EQ((*marks)[1].x1, 200);
    EXPECT_FALSE((*marks)[1].fadeInX.has_value()); // the strip draws no fades
    // The back layer tints the slices under the waveform.
    EXPECT_NE(below().pixelColor(150, 10), plain);
}

TEST_F(Overview, LoopMarksFollowTheShownLoopWhileLoopEditingIsOn)
{
    const AudioEditorOverviewGeometry g = AudioEditorOverviewGeometry::of(*model, QSizeF(400, 55));
    EXPECT_FALSE(AudioEditorOverview::loopMarks(*model, g).has_value());
    model->toggleEditLoop();
    // No loop points: the whole file.
    auto marks = AudioEditorOverview::loopMarks(*model, g);
    ASSERT_TRUE(marks.has_value());
    EXPECT_DOUBLE_EQ(marks->x0, 0);
    EXPECT_DOUBLE_EQ(marks->x1, 400);
    EXPECT_FALSE(marks->fadeX.has_value());
    model->loopPoints.set(FrameRange{2000, 6000});
    marks = AudioEditorOverview::loopMarks(*model, g);
    ASSERT_TRUE(marks.has_value());
    // 2000 ÷ 20 = 100 and 6000 ÷ 20 = 300.
    EXPECT_DOUBLE_EQ(marks->x0, 100);
    EXPECT_DOUBLE_EQ(marks->x1, 300);
}

TEST_F(Overview, WheelNotchesZoomAndTrackpadScrollsPassTheGateFirst)
{
    struct Case {
        const char* name;
        QPoint pixels;
        QPoint angle;
        Qt::ScrollPhase phase;
        double zoomFactor;
    };
    const double notch = std::exp2(10.0 / 240.0); // a notch is one line of 10 points
    // The order of the cases counts, because the gate keeps its state between events. The first 2
    // points are held back, the next 3 release the sum of 5, and after that the 24 points pass in
    // full.
    const std::vector<Case> cases = {
        {"notch", {}, {0, 120}, Qt::NoScrollPhase, notch},
        {"trackpad start under the gate", {0, 2}, {0, 2}, Qt::ScrollBegin, 1.0},
        {"trackpad past the gate", {0, 3}, {0, 3}, Qt::ScrollUpdate, std::exp2(5.0 / 240.0)},
        {"trackpad after the gate", {0, 24}, {0, 24}, Qt::ScrollUpdate, std::exp2(24.0 / 240.0)},
    };
    for (const Case& c : cases) {
        const double before = model->zoom.get();
        wheel(c.pixels, c.angle, c.phase);
        EXPECT_NEAR(model->zoom.get() / before, c.zoomFactor, 1e-9) << c.name;
    }
}

TEST_F(Overview, PressAndDoubleClickReachTheGesturesThroughTheInputLayer)
{
    EXPECT_EQ(strip.input().toolTip(), AudioEditorOverview::toolTipText());
    model->setZoom(8, 4000);
    QTest::mouseClick(&strip.input(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    const AudioEditorModel::Viewport view = model->viewport();
    // x 50 is frame 1000, outside the zoomed window of 1000 frames around 4000, so the press
    // recentres there.
    EXPECT_NEAR(view.start + view.length / 2, 1000, 1);
    QTest::mouseDClick(&strip.input(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    EXPECT_DOUBLE_EQ(model->zoom.get(), 1.0);
}

} // namespace
} // namespace zorv::ui
