/*
 * Sends hand-made Qt mouse, wheel, pinch and leave events to a host widget and checks which
 * callbacks it makes in return. A recorder writes most callbacks as lines of text, so one
 * comparison covers both the calls and their order, while scroll deltas and pinch scales are kept
 * as numbers. Mouse events carry explicit timestamps, so click timing does not depend on how fast
 * a test runs. Scroll and pinch tests open with a begin event, which resets what the host has
 * gathered from the gesture before. The hover tests check the cursor's shape by position.
 */
#include "ui/pointer/PointerBridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace zorv::ui {
namespace {

// Records every callback as a line of text.
struct Recorder {
    // Pinch scales do not appear here, only the end of a pinch does.
    std::vector<std::string> calls;
    // The answer to a right press: true takes it as a drag, false leaves it to the context menu.
    // Like giveMenu, it is read at the time of the call, so a test can change it after the bridge
    // is installed.
    bool acceptRight = false;
    bool giveMenu = false;
    // Clearing calls does not reset these, so after a clear they may still hold the deltas of an
    // earlier report.
    double lastDx = 0, lastDy = 0;
    std::vector<double> scales;

    // The callbacks capture this recorder's address, so it must stay in place while a bridge made
    // here is in use. Copies of the bridge all write to the same recorder, which lets tests alter
    // one callback or flag and keep the log.
    PointerBridge bridge()
    {
        PointerBridge b;
        b.onDown = [this](QPointF p, bool shift) {
            // Only x is logged, cut to a whole number, so positions that differ only in y look the
            // same.
            calls.push_back("down " + std::to_string(int(p.x())) + (shift ? " shift" : ""));
        };
        b.onDrag = [this](QPointF p) { calls.push_back("drag " + std::to_string(int(p.x()))); };
        b.onUp = [this] { calls.push_back("up"); };
        b.onWheel = [this](double dx, double dy, QPointF) {
            lastDx = dx;
            lastDy = dy;
            calls.push_back("wheel");
        };
        b.onMagnify = [this](double scale, QPointF) { scales.push_back(scale); };
        b.onMagnifyEnd = [this] { calls.push_back("magnifyEnd"); };
        b.onDoubleClick = [this](QPointF) { calls.push_back("double"); };
        b.contextMenu = [this](QPointF) -> QMenu* {
            calls.push_back("menu?");
            // The menu has no parent, so whoever presents it must delete it; the fixture's
            // presentMenu does.
            return giveMenu ? new QMenu : nullptr;
        };
        b.onRightDown = [this](QPointF) {
            calls.push_back("right");
            return acceptRight;
        };
        return b;
    }
};

struct BridgeFixture : ::testing::Test {
    void SetUp() override
    {
        host.resize(200, 100);
        host.setBridge(recorder.bridge());
        // Takes the place of showing a real popup: it logs the menu and frees it at once.
        host.presentMenu = [this](QMenu* menu, QPoint) {
            recorder.calls.push_back("menu shown");
            delete menu;
        };
    }

    // A press names its button both as the cause and as held, while a release names it only as the
    // cause. A move has no causing button, so passing NoButton with MouseMove makes a plain hover.
    void mouse(QEvent::Type type, Qt::MouseButton button, QPointF at, quint64 time,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, host.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          modifiers);
        event.setTimestamp(time);
        QApplication::sendEvent(&host, &event);
    }
    // Qt reports a move during a drag with no causing button and the pressed one among the held
    // buttons, so the host can tell a drag from a hover only by the latter.
    void drag(Qt::MouseButton button, QPointF at, quint64 time)
    {
        QMouseEvent event(QEvent::MouseMove, at, host.mapToGlobal(at), Qt::NoButton, button, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(&host, &event);
    }
    // Precise devices fill in pixels and send scroll phases. A notched wheel fills in angle, in
    // eighths of a degree with 120 to the usual notch, and has no phase.
    void wheel(QPoint pixels, QPoint angle, Qt::ScrollPhase phase)
    {
        QWheelEvent event(QPointF(50, 50), host.mapToGlobal(QPointF(50, 50)), pixels, angle, Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(&host, &event);
    }
    // For a zoom the value is the change in scale since the last event, so 0.1 means a tenth
    // larger.
    void pinch(Qt::NativeGestureType type, double value)
    {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(50, 50),
                                  QPointF(50, 50), host.mapToGlobal(QPointF(50, 50)), value, QPointF());
        QApplication::sendEvent(&host, &event);
    }

    PointerBridgeHost host;
    Recorder recorder;
    using Calls = std::vector<std::string>;
};

TEST_F(BridgeFixture, aDragReportsDownDragsAndUp)
{
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 5}, 1000, Qt::ShiftModifier);
    drag(Qt::LeftButton, {20, 5}, 1010);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {20, 5}, 1020);
    // A release without a drag in progress is ignored.
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {20, 5}, 1030);
    EXPECT_EQ(recorder.calls, (Calls{"down 10 shift", "drag 20", "up"}));
}

TEST_F(BridgeFixture, aDoubleClickIsDownUpThenDoubleWithoutASecondUp)
{
    // However Qt delivers the second press: as a press and a double click,
    // or as a double click alone.
    for (bool alsoPress : {true, false}) {
        recorder.calls.clear();
        // The rounds start far apart, so the first press of the second round cannot pair up with
        // the last click of the first.
        const quint64 t = alsoPress ? 5000 : 90000;
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 5}, t);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {10, 5}, t + 50);
        if (alsoPress)
            mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 5}, t + 100);
        mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, {10, 5}, t + 100);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {10, 5}, t + 150);
        // The second press gives no "down" in either form of delivery. As it starts no drag, its
        // release gives no "up".
        ASSERT_EQ(recorder.calls, (Calls{"down 10", "up", "double"})) << alsoPress;
        // A third press starts a drag again.
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 5}, t + 200);
        // This press comes only 100 after the second one at the same spot, yet it is a plain
        // press: a finished double click does not pair with what follows.
        EXPECT_EQ(recorder.calls.back(), "down 10");
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {10, 5}, t + 250);
    }
}

// The middle button stands in for an Alt press only where the bridge asks
// for it; the alternate state lasts from the press to the release.
TEST_F(BridgeFixture, aMiddleDragIsAnAlternateLeftDragWhereTheBridgeTakesIt)
{
    // One entry for each "down", holding the alternate state as the callback saw it.
    std::vector<bool> heldAtDown;
    const auto watched = [&] {
        PointerBridge b = recorder.bridge();
        // The init-capture copies the recorder's callback before the assignment replaces it, so
        // the wrapper can note the state first and then still log the press.
        b.onDown = [&, down = b.onDown](QPointF p, bool shift) {
            heldAtDown.push_back(PointerBridgeHost::alternateButtonHeld());
            down(p, shift);
        };
        return b;
    };
    host.setBridge(watched());
    mouse(QEvent::MouseButtonPress, Qt::MiddleButton, {10, 5}, 1000);
    drag(Qt::MiddleButton, {20, 5}, 1010);
    mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, {20, 5}, 1020);
    EXPECT_EQ(recorder.calls, Calls{}) << "not taken: the middle button does nothing";

    PointerBridge alternate = watched();
    alternate.middleIsAlternate = true;
    host.setBridge(alternate);
    mouse(QEvent::MouseButtonPress, Qt::MiddleButton, {10, 5}, 2000, Qt::ShiftModifier);
    // The query is static and takes no host, so the state is not bound to one widget. It has to be
    // cleared on release, or later presses elsewhere would count as alternate.
    EXPECT_TRUE(PointerBridgeHost::alternateButtonHeld());
    drag(Qt::MiddleButton, {20, 5}, 2010);
    mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, {20, 5}, 2020);
    EXPECT_FALSE(PointerBridgeHost::alternateButtonHeld());
    // A left press right after, at the same spot, is a press of its own.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 5}, 2100);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {20, 5}, 2120);
    EXPECT_EQ(recorder.calls, (Calls{"down 10 shift", "drag 20", "up", "down 20", "up"}));
    // Two entries only: the middle press that was not taken never reached onDown, the taken one
    // saw the state set, and the left press saw it cleared.
    EXPECT_EQ(heldAtDown, (std::vector<bool>{true, false}));

    // A middle double click is the alternate double click.
    recorder.calls.clear();
    mouse(QEvent::MouseButtonPress, Qt::MiddleButton, {10, 5}, 5000);
    mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, {10, 5}, 5050);
    mouse(QEvent::MouseButtonPress, Qt::MiddleButton, {10, 5}, 5100);
    mouse(QEvent::MouseButtonDblClick, Qt::MiddleButton, {10, 5}, 5100);
    mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, {10, 5}, 5150);
    EXPECT_EQ(recorder.calls, (Calls{"down 10", "up", "double"}));
    EXPECT_FALSE(PointerBridgeHost::alternateButtonHeld());
}

TEST_F(BridgeFixture, aRightPressEitherStartsADragOrShowsTheMenu)
{
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {30, 5}, 1000);
    drag(Qt::RightButton, {40, 5}, 1010);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, {40, 5}, 1020);
    // The right-press callback is asked first and the menu only after it refuses. With neither, no
    // drag is in progress, so the move and the release go unreported.
    EXPECT_EQ(recorder.calls, (Calls{"right", "menu?"})) << "refused, no menu: nothing more";

    recorder.calls.clear();
    recorder.giveMenu = true;
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {30, 5}, 2000);
    EXPECT_EQ(recorder.calls, (Calls{"right", "menu?", "menu shown"}));

    recorder.calls.clear();
    // giveMenu is still true here, so the absence of "menu?" below shows that an accepted press
    // never asks for a menu.
    recorder.acceptRight = true;
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {30, 5}, 3000);
    drag(Qt::RightButton, {40, 5}, 3010);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, {40, 5}, 3020);
    EXPECT_EQ(recorder.calls, (Calls{"right", "drag 40", "up"}));
}

TEST_F(BridgeFixture, controlClickShowsTheMenuWhenThereIsOneElseItIsAPress)
{
    // On macOS, Qt reports the Control key as MetaModifier.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 5}, 1000, Qt::MetaModifier);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {10, 5}, 1010);
    // The menu is asked for before the press is reported; a null answer turns the click into an
    // ordinary down and up.
    EXPECT_EQ(recorder.calls, (Calls{"menu?", "down 10", "up"}));
    recorder.calls.clear();
    recorder.giveMenu = true;
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 5}, 5000, Qt::MetaModifier);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {10, 5}, 5010);
    // The menu takes the press over, so no drag starts and the release reports nothing.
    EXPECT_EQ(recorder.calls, (Calls{"menu?", "menu shown"}));
}

TEST_F(BridgeFixture, aPressEndsTextEditingBeforeItsCallback)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    host.setParent(&window);
    window.show();
    // A widget has keyboard focus only in the active window; without this the assertion on the
    // field would not hold.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Starts as true, so the test also fails if the press never reaches the callback.
    bool focusedDuringDown = true;
    PointerBridge bridge = recorder.bridge();
    bridge.onDown = [&](QPointF, bool) { focusedDuringDown = field->hasFocus(); };
    host.setBridge(bridge);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {10, 5}, 1000);
    EXPECT_FALSE(focusedDuringDown);
    // The host is a member of the fixture, not a heap object. It must leave the window before the
    // window is destroyed, which would otherwise delete it as a child.
    host.setParent(nullptr);
}

TEST_F(BridgeFixture, preciseScrollingIsGatedPerAxisUntilItExceedsThreePoints)
{
    // 2 points sideways and 40 down in one gesture: only vertical reports,
    // the first carrying everything held so far.
    wheel({0, 0}, {}, Qt::ScrollBegin);
    // The sums are now 1 sideways and 2 down, both within the limit of 3, so nothing is reported.
    wheel({1, 2}, {}, Qt::ScrollUpdate);
    EXPECT_TRUE(recorder.calls.empty());
    // The sums reach 2 and 4. Only the vertical one is over 3, so the report carries 4 down and 0
    // sideways.
    wheel({1, 2}, {}, Qt::ScrollUpdate);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.lastDx, 0);
    EXPECT_EQ(recorder.lastDy, 4);
    for (int i = 0; i < 18; ++i)
        wheel({0, 2}, {}, Qt::ScrollUpdate);
    // Once a gate is open each event reports its own delta, here 2, not the running sum. The
    // sideways axis is still held back.
    EXPECT_EQ(recorder.lastDx, 0);
    EXPECT_EQ(recorder.lastDy, 2);
    // Momentum after the fingers lift passes through the open gate.
    wheel({0, 1}, {}, Qt::ScrollMomentum);
    EXPECT_EQ(recorder.lastDy, 1);
    // A new gesture closes the gates again: exactly 3 points stay held.
    recorder.calls.clear();
    wheel({0, 0}, {}, Qt::ScrollBegin);
    // The momentum above had passed with a delta of just 1; here 3 is held, because the new
    // gesture began with closed gates.
    wheel({0, 3}, {}, Qt::ScrollUpdate);
    EXPECT_TRUE(recorder.calls.empty());
    wheel({0, 1}, {}, Qt::ScrollUpdate);
    // The held 3 and the new 1 arrive together as 4, so no movement is lost to the gate.
    EXPECT_EQ(recorder.lastDy, 4);
}

TEST_F(BridgeFixture, aNotchedWheelReportsEveryNotchUngated)
{
    // One notch is 120 / 120 = 1 line. The -30 below is a quarter notch, -0.25, and is reported at
    // once because events without a phase skip the gate.
    wheel({}, {0, 120}, Qt::NoScrollPhase);
    EXPECT_EQ(recorder.lastDy, 1.0);
    wheel({}, {-30, 0}, Qt::NoScrollPhase);
    EXPECT_EQ(recorder.lastDx, -0.25);
    EXPECT_EQ(recorder.lastDy, 0.0);
    EXPECT_EQ(recorder.calls.size(), 2u);
    // A view that wants points gets the one conversion.
    PointerBridge inPoints = recorder.bridge();
    inPoints.wheelInPoints = true;
    host.setBridge(inPoints);
    wheel({}, {0, 120}, Qt::NoScrollPhase);
    EXPECT_EQ(recorder.lastDy, WheelDelta::pointsPerLine);
}

TEST_F(BridgeFixture, aPinchReportsItsAccumulatedScale)
{
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.1);
    pinch(Qt::ZoomNativeGesture, 0.1);
    pinch(Qt::EndNativeGesture, 0);
    ASSERT_EQ(recorder.scales.size(), 2u);
    // The steps multiply: 1 × 1.1 = 1.1, then 1.1 × 1.1 = 1.21, where adding them would give 1.2.
    EXPECT_DOUBLE_EQ(recorder.scales[0], 1.1);
    EXPECT_DOUBLE_EQ(recorder.scales[1], 1.21);
    EXPECT_EQ(recorder.calls, (Calls{"magnifyEnd"}));
    // The next pinch starts from 1 again.
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, -0.5);
    // 1 × (1 - 0.5) = 0.5; a scale carried over from the last pinch would give 1.21 × 0.5 = 0.605.
    EXPECT_DOUBLE_EQ(recorder.scales.back(), 0.5);
}

TEST(HoverCursor, resizesNearEdgesAndInGrabZonesElseShowsItsCursor)
{
    // One edge at x 100 and one grab zone that spans x 150 to 172 and y 0 to 16.
    HoverCursor hover{PointerBridge::Cursor::iBeam, {100}, {QRectF(150, 0, 22, 16)}, {}};
    struct Case {
        QPointF at;
        Qt::CursorShape shape;
    };
    // The edge's reach includes its limit: 106 is 6 away and resizes, 106.01 does not. The last
    // point lies within the zone's x range but below it, at y 20.
    const Case cases[] = {
        {{106, 50}, Qt::SizeHorCursor}, // exactly 6 points from the edge
        {{94, 50}, Qt::SizeHorCursor},
        {{106.01, 50}, Qt::IBeamCursor},
        {{150, 0}, Qt::SizeHorCursor},  // the zone's minimum edges are inside
        {{172, 8}, Qt::IBeamCursor},    // its maximum edges are not
        {{160, 20}, Qt::IBeamCursor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hover.shapeAt(c.at), c.shape) << c.at.x() << "," << c.at.y();
}

TEST_F(BridgeFixture, hoverSetsTheCursorAndLeavingRestoresTheArrow)
{
    std::vector<std::optional<QPointF>> hovers;
    host.setHoverCursor({PointerBridge::Cursor::zoom, {100}, {}, [&](std::optional<QPointF> p) { hovers.push_back(p); }});
    mouse(QEvent::MouseMove, Qt::NoButton, {103, 50}, 1000);
    EXPECT_EQ(host.cursor().shape(), Qt::SizeHorCursor);
    mouse(QEvent::MouseMove, Qt::NoButton, {150, 50}, 1010);
    // The zoom cursor is drawn from a pixmap, for which Qt gives the shape BitmapCursor.
    EXPECT_EQ(host.cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(host.cursor().pixmap().isNull());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&host, &leave);
    EXPECT_EQ(host.cursor().shape(), Qt::ArrowCursor);
    // Two moves and the leave make three reports; the leave's has no position, which tells the
    // listener that the pointer is gone.
    ASSERT_EQ(hovers.size(), 3u);
    EXPECT_EQ(hovers[0], QPointF(103, 50));
    EXPECT_FALSE(hovers[2].has_value());
}

} // namespace
} // namespace zorv::ui
