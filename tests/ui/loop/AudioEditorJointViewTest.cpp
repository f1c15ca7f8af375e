/*
 * Checks the loop joint display at three levels: the pure geometry calculations, the painting of a
 * joint into an image, and the live widget under pointer, wheel and pinch input. Both fixtures
 * load the same short audio with the loop 200 ..< 700, so expected frames and pixels can be worked
 * out by hand. Drawing tests build a joint from the model and paint it without a widget. Input
 * tests send events to the view's input host and read the result back from the model, or from the
 * view's count of lane renderings.
 */
#include "ui/loop/AudioEditorJointView.h"

#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/kit/ViewKit.h"
#include "ui/loop/AudioEditorJointGeometry.h"
#include "ui/loop/AudioEditorJointPaint.h"
#include "ui/pointer/PointerBridge.h"
#include "ui/support/ViewTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace zorv::ui {
namespace {

using Color = AudioEditorThemeColor;
using Geometry = AudioEditorJointGeometry;

TEST(AudioEditorJointGeometry, PlacesTheJointBandAndLanes)
{
    struct JointCase {
        double width;
        double jointX;
    };
    // The joint sits on the middle rounded to a whole point, halves upwards: 201 / 2 = 100.5
    // becomes 101 and 199 / 2 = 99.5 becomes 100.
    for (const JointCase c : {JointCase{200, 100}, JointCase{201, 101}, JointCase{199, 100}, JointCase{0, 0}})
        EXPECT_EQ((Geometry{c.width, 50}.jointX()), c.jointX) << c.width;

    struct FadeCase {
        double width;
        int64_t fade;
        int64_t half;
        double x;
    };
    // The start is middle × (1 − fade / half), held at 0: 100 × (1 − 5 / 10) = 50. It works from
    // the unrounded middle, so at width 201 a zero fade gives 100.5 although jointX gives 101.
    const FadeCase fades[] = {
        {200, 5, 10, 50},    // half the left half
        {201, 0, 10, 100.5}, // unrounded middle
        {200, 10, 10, 0},
        {200, 30, 10, 0},    // longer than half fills the whole left half
    };
    for (const FadeCase& c : fades)
        EXPECT_DOUBLE_EQ((Geometry{c.width, 50}.fadeStartX(c.fade, c.half)), c.x) << c.fade << "/" << c.half;

    // A lane is the height divided by the channel count, and the separator's one point is added
    // between lanes rather than taken out of them. The second lane therefore runs from y = 51 to
    // 101.
    const Geometry stereo{300, 100};
    EXPECT_EQ(stereo.lane(0, 2), QRectF(0, 0, 300, 50));
    EXPECT_EQ(stereo.separator(0, 2), QRectF(0, 50, 300, 1));
    EXPECT_EQ(stereo.lane(1, 2), QRectF(0, 51, 300, 50));
    EXPECT_EQ((Geometry{300, 100}.lane(0, 3).height()), 100.0 / 3);

    struct ZeroCase {
        double laneHeight;
        double y;
    };
    // Half the lane height, rounded to a whole point: 33.2 / 2 = 16.6 gives 17, while 32.8 / 2 =
    // 16.4 gives 16.
    for (const ZeroCase c : {ZeroCase{50, 25}, ZeroCase{33, 17}, ZeroCase{33.4, 17}, ZeroCase{33.2, 17},
                             ZeroCase{32.8, 16}})
        EXPECT_EQ(Geometry::zeroLineY(c.laneHeight), c.y) << c.laneHeight;

    // The joint is at x = 150 here, and each 13-point tab keeps one point clear of it: 136 to 149
    // on the left, 151 to 164 on the right.
    EXPECT_EQ(stereo.endLabel(), QRectF(136, 2, 13, 13));
    EXPECT_EQ(stereo.startLabel(), QRectF(151, 2, 13, 13));
}

TEST(AudioEditorJointGeometry, WheelAndPinchStayWithinTheLimits)
{
    struct WheelCase {
        double dy;
        double factor;
    };
    // The factor is 2^(dy / 240), so equal travel up and down cancels out, and 120 points give the
    // square root of 2.
    for (const WheelCase c : {WheelCase{240, 2}, WheelCase{-240, 0.5}, WheelCase{0, 1}, WheelCase{120, std::sqrt(2.0)}})
        EXPECT_DOUBLE_EQ(Geometry::wheelFactor(c.dy), c.factor) << c.dy;

    struct PinchCase {
        double start;
        double scale;
        double seconds;
    };
    // The result is start / scale held within 0.0004 to 1.0 seconds: 0.01 / 1000 is raised to
    // 0.0004 and 0.5 / 0.1 = 5 is cut to 1.0. A scale of 0 gives the upper limit instead of an
    // infinite width.
    const PinchCase pinches[] = {
        {0.01, 2, 0.005}, {0.01, 0.5, 0.02}, {0.01, 1000, 0.0004}, {0.5, 0.1, 1.0}, {0.01, 0, 1.0},
    };
    for (const PinchCase& c : pinches)
        EXPECT_DOUBLE_EQ(Geometry::pinchHalfSeconds(c.start, c.scale), c.seconds) << c.start << " " << c.scale;
}

// 1000 frames at 1000 Hz: the loop 200 ..< 700 ends in +0.5 and starts in
// −0.5, everything else is silence, so at a half width of 10 frames the
// joint's left half draws above the centre and its right half below it.
AudioEditorBuffer jointAudio(int64_t channels = 1)
{
    SampleVector samples(static_cast<std::size_t>(1000 * channels), 0.0f);
    for (int64_t f = 0; f < 1000; ++f) {
        const float v = (f >= 690 && f < 700) ? 0.5f : (f >= 200 && f < 210) ? -0.5f : 0.0f;
        // Every channel gets the same value, so stereo lanes can be probed at matching offsets
        // from their own centres.
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] = v;
    }
    return AudioEditorBuffer(std::move(samples), channels, 1000);
}

// Paints joints into images without a widget, so pixels depend only on the model, the standard
// theme and the size asked for.
class JointDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model->load(jointAudio(), {}, FrameRange{200, 700}, std::nullopt, 0);
    }

    // Builds a fresh joint from the model on each call, so a test can change the model and draw
    // again without waiting for any notification.
    QImage draw(QSizeF size = {200, 100}, double ratio = 1.0)
    {
        AudioEditorJointPicture picture;
        picture.joint = AudioEditorJoint::make(*model);
        picture.halfText = QStringLiteral("± 0.010 s");
        return test::paintedImage(size, ratio, [&](QPainter& p, QSizeF s) { paintJoint(p, s, theme, picture); });
    }

    QColor background() const { return opaqueThemeColor(theme, Color::waveBg); }
    // The marker colour as it shows over the background.
    QColor markerOnBackground() const
    {
        // Lets the painter blend the marker over the background, so the expected colour goes
        // through the same blending and rounding as the drawing under test.
        return test::paintedImage({1, 1}, 1.0, [&](QPainter& p, QSizeF) {
                   p.fillRect(QRectF(0, 0, 1, 1), background());
                   p.fillRect(QRectF(0, 0, 1, 1), themeColor(theme, Color::waveMarker));
               }).pixelColor(0, 0);
    }

    // Must stay declared before the model: members are initialised in order and the model's
    // initialiser calls makeModel() on it. It is also destroyed after the model.
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    const AudioEditorTheme& theme = AudioEditorTheme::standard();
};

TEST_F(JointDrawing, TheLoopEndMeetsTheLoopStartAtTheMiddle)
{
    const QImage image = draw();
    // The end (+0.5) above the centre on the left, the start (−0.5) below it on the right.
    EXPECT_NE(test::pixel(image, 50, 24), background());
    EXPECT_EQ(test::pixel(image, 50, 75), background());
    EXPECT_NE(test::pixel(image, 150, 75), background());
    EXPECT_EQ(test::pixel(image, 150, 24), background());
    // The joint line straddles x = 100 (its left edge at 99.5), below the waves.
    EXPECT_NE(test::pixel(image, 99, 90), background());
    EXPECT_NE(test::pixel(image, 100, 90), background());
    // Columns 97 and 102 bound the line's thickness: it may touch 98 to 101 and no more.
    EXPECT_EQ(test::pixel(image, 97, 90), background());
    EXPECT_EQ(test::pixel(image, 102, 90), background());
    // The "E" and "S" tabs either side of it, beside their letters.
    EXPECT_EQ(test::pixel(image, 87, 8), markerOnBackground());
    // At width 200 the tabs span x = 86 to 99 and 101 to 114, so columns 87 and 102 lie just
    // inside their left edges.
    EXPECT_EQ(test::pixel(image, 102, 8), markerOnBackground());
    // No crossfade: no band left of the joint.
    EXPECT_EQ(test::pixel(image, 75, 40), background());
    // Rounded corners are clipped away; the border lies inside.
    EXPECT_EQ(test::pixel(draw({200, 100}, 2.0), 0, 0).alpha(), 0);
    EXPECT_NE(test::pixel(image, 0, 50), background());
}

TEST_F(JointDrawing, ACrossfadeIsMarkedLeftOfTheJoint)
{
    model->jointHalfSeconds.set(0.02); // 20 frames a side
    model->loopCrossfadeStep.set(6);   // 10 ms = 10 frames: half the left half
    const QImage image = draw();
    // With 10 of 20 frames faded the band starts at 100 × (1 − 10 / 20) = 50, so column 75 is
    // inside and 25 outside. Row 70 is below the centre, away from the left half's positive wave.
    EXPECT_NE(test::pixel(image, 75, 70), background());
    EXPECT_EQ(test::pixel(image, 25, 70), background());
    // At twice the pixel ratio the band's edge at x = 50 falls between device pixels.
    const QImage sharp = draw({200, 100}, 2.0);
    // x = 50 is device column 100 at this ratio, so columns 100 and 99 are the first inside the
    // band and the last outside it.
    EXPECT_NE(test::pixel(sharp, 100, 140), background());
    EXPECT_EQ(test::pixel(sharp, 99, 140), background());
}

TEST_F(JointDrawing, EachChannelHasItsLaneWithASeparatorBetween)
{
    const QImage mono = draw();
    model->load(jointAudio(2), {}, FrameRange{200, 700}, std::nullopt, 0);
    const QImage stereo = draw();
    // Row 50: the mono lane's zero line; between the stereo lanes, the separator.
    const QColor separator = test::pixel(stereo, 20, 50);
    EXPECT_NE(separator, background());
    EXPECT_NE(separator, test::pixel(mono, 20, 50));
    EXPECT_NE(test::pixel(mono, 20, 50), background());
    // Each stereo lane draws its own joint: above its own centre on the left.
    EXPECT_NE(test::pixel(stereo, 50, 12), background());
    // The lane centres are at y = 25 and 51 + 25 = 76, so rows 12 and 63 are both 13 rows above
    // their own centre.
    EXPECT_NE(test::pixel(stereo, 50, 63), background());
}

TEST_F(JointDrawing, EmptyAudioShowsOnlyTheBackgroundAndBorder)
{
    model->load(AudioEditorBuffer(), {}, std::nullopt, std::nullopt, 0);
    const QImage image = draw();
    // These points lie where the zero line, the joint line, the "E" tab and the left wave show
    // when there is audio.
    for (const QPoint p : {QPoint(100, 50), QPoint(99, 60), QPoint(87, 8), QPoint(50, 25)})
        EXPECT_EQ(test::pixel(image, p.x(), p.y()), background()) << p.x() << "," << p.y();
    EXPECT_NE(test::pixel(image, 0, 50), background());
}

// Drives a shown view with synthesised events. The view works on the fixture's model, so it is
// declared last and thereby destroyed before the model.
class JointViewInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model->load(jointAudio(), {}, FrameRange{200, 700}, std::nullopt, 0);
        view = std::make_unique<AudioEditorJointView>(*model, AudioEditorTheme::standard());
        // The width of 200 puts the joint at x = 100, which the drag tests rely on for picking a
        // side and for turning points into frames.
        view->resize(200, 100);
        view->show();
        // Waits until the window is on screen, because the rendering counts depend on it having
        // painted. A timeout ends the set-up as a failure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::mustHappenWithinMs));
    }

    QWidget& host() { return *view->inputHost(); }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&host(), Qt::LeftButton, Qt::NoModifier, from);
        // The move is built by hand so that it reports the left button as held. It covers the
        // whole distance in one event, and sendEvent delivers it before returning, so the model
        // can be read right after the drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), host().mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&host(), &move);
        QTest::mouseRelease(&host(), Qt::LeftButton, Qt::NoModifier, to);
    }

    void notches(int count)
    {
        // The pixel delta is left null, so only the angle delta of 120 per notch carries the
        // movement. A positive count zooms in, and several notches arrive as one event.
        QWheelEvent event(QPointF(50, 50), host().mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * count),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host(), &event);
    }

    void pinch(Qt::NativeGestureType type, double value)
    {
        // For a zoom event the value is the change in scale since the previous event, so 1.0
        // doubles it and −0.5 halves it. Begin and end events carry no scale and are sent with 0.
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(50, 50),
                                  QPointF(50, 50), host().mapToGlobal(QPointF(50, 50)), value, QPointF());
        QApplication::sendEvent(&host(), &event);
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    std::unique_ptr<AudioEditorJointView> view;
};

TEST_F(JointViewInput, DraggingASideMovesThatLoopPointAsOneUndoStep)
{
    model->jointHalfSeconds.set(0.1); // 200 frames across 200 points: one frame a point
    struct Case {
        QPoint from;
        QPoint to;
        FrameRange loop;
    };
    // The loop point moves against the pointer, since the audio is what gets dragged: 30 points
    // right takes the end from 700 to 670, and 20 points left takes the start from 200 to 220.
    const Case cases[] = {
        {{50, 50}, {80, 50}, {200, 670}},   // left half: the end; the audio follows the pointer
        {{150, 50}, {130, 50}, {220, 700}}, // right half: the start
        {{100, 50}, {90, 50}, {210, 700}},  // exactly the middle grabs the start
    };
    for (const Case& c : cases) {
        model->loopPoints.set(FrameRange{200, 700});
        // Counted after the loop has been reset, so the difference below comes from the drag
        // alone.
        const std::size_t steps = model->undoStack.peek().size();
        drag(c.from, c.to);
        EXPECT_EQ(model->loopPoints.peek(), c.loop) << c.from.x();
        EXPECT_EQ(model->undoStack.peek().size(), steps + 1) << c.from.x();
    }
    // Takes back the last case only, moving the start from 210 to 200.
    model->undo();
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{200, 700}));
}

TEST_F(JointViewInput, DraggingWithoutLoopPointsCreatesThemFromTheWholeFile)
{
    model->loopPoints.set(std::nullopt);
    model->jointHalfSeconds.set(0.1);
    drag({150, 50}, {100, 50});
    // The missing loop counts as 0 ..< 1000, and 50 points to the left on the start side move its
    // start from 0 to 50.
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{50, 1000}));
}

TEST_F(JointViewInput, WheelZoomsWithinTheLimitsAndDoubleClickRestores)
{
    struct Case {
        double from;
        int notches;
        double to;
    };
    // A notch is 10 points: 2^(10/240) in half width.
    const double notch = std::exp2(10.0 / 240.0);
    // One notch is a factor of about 1.0293, so a notch up takes 0.01 to about 0.009715 and two
    // down take it to about 0.010595. The last two rows push against a limit already reached and
    // stay there.
    const Case cases[] = {
        {0.01, 1, 0.01 / notch},
        {0.01, -2, 0.01 * notch * notch},
        {0.0004, 3, 0.0004},
        {1.0, -1, 1.0},
    };
    for (const Case& c : cases) {
        model->jointHalfSeconds.set(c.from);
        notches(c.notches);
        EXPECT_NEAR(model->jointHalfSeconds.peek(), c.to, 1e-12) << c.from << " " << c.notches;
    }
    // The last case leaves the width at 1.0, so finding 0.01 afterwards shows that the double
    // click restored it.
    QTest::mouseDClick(&host(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(model->jointHalfSeconds.peek(), 0.01);
}

TEST_F(JointViewInput, APinchScalesFromTheWidthAtItsStart)
{
    model->jointHalfSeconds.set(0.02);
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 1.0); // scale 2
    EXPECT_DOUBLE_EQ(model->jointHalfSeconds.peek(), 0.01);
    // The starting width is kept for the length of the gesture. Dividing the current width by the
    // accumulated scale instead would give 0.01 / 4 = 0.0025 at the next step.
    EXPECT_EQ(view->magnifyStart(), 0.02);
    pinch(Qt::ZoomNativeGesture, 1.0); // scale 4, still from 0.02
    EXPECT_DOUBLE_EQ(model->jointHalfSeconds.peek(), 0.005);
    pinch(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(view->magnifyStart());
    // The next pinch starts from the width now current.
    pinch(Qt::BeginNativeGesture, 0);
    // The gesture before ended at 0.005, and 0.005 / 0.5 = 0.01. A scale carried over from that
    // gesture would give another width.
    pinch(Qt::ZoomNativeGesture, -0.5); // scale 0.5
    EXPECT_DOUBLE_EQ(model->jointHalfSeconds.peek(), 0.01);
    pinch(Qt::EndNativeGesture, 0);
}

TEST_F(JointViewInput, EmptyAudioIgnoresDragsButStillZooms)
{
    model->load(AudioEditorBuffer(), {}, std::nullopt, std::nullopt, 0);
    drag({150, 50}, {100, 50});
    EXPECT_FALSE(model->loopPoints.peek());
    EXPECT_TRUE(model->undoStack.peek().empty());
    // At 10 points a notch this is a factor of 2, taking the default 0.01 to 0.005. The half width
    // is a display setting and needs no audio.
    notches(24); // 240 points
    EXPECT_DOUBLE_EQ(model->jointHalfSeconds.peek(), 0.005);
}

TEST_F(JointViewInput, RedrawsItsLanesOnlyWhenTheJointChanges)
{
    // Lets pending paints finish first, so that a late one is not counted against the repaint
    // below.
    QApplication::processEvents();
    const int64_t rendered = view->laneRenderCount();
    ASSERT_GT(rendered, 0);
    // A repaint with nothing changed copies the kept renderings.
    view->repaint();
    EXPECT_EQ(view->laneRenderCount(), rendered);
    // Switching the crossfade shape alone changes the joint's token.
    model->loopCrossfadeStep.set(3);
    // The view redraws from the main loop after a model change, so the test has to run the loop
    // rather than read the count at once.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return view->laneRenderCount() > rendered; }));
    // Taken with the crossfade already on, because the shape affects only faded frames. The next
    // increase then comes from the change of shape.
    const int64_t faded = view->laneRenderCount();
    model->loopCrossfadeEqualPower.set(true);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return view->laneRenderCount() > faded; }));
}

TEST_F(JointViewInput, CarriesItsToolTipOverTheWholeView)
{
    EXPECT_TRUE(host().toolTip().startsWith(QStringLiteral("The loop's end (left) runs into its start (right)")));
    // The host must fill the view, or the edges would show no tool tip and miss pointer input.
    EXPECT_EQ(host().geometry(), view->rect());
}

} // namespace
} // namespace zorv::ui
