/*
 * Drives a real EqView with clicks and wheel events and checks what reaches the EqModel, then
 * changes the model and checks what the view shows. A click or wheel event writes to the model
 * before the call returns, so model values are checked at once. Button states and texts follow a
 * model change through the main loop, so the tests wait for them. Layout and colours are checked
 * against exact positions and pixels.
 */
#include "ui/eq/EqView.h"

#include "dsp/eq/EqModel.h"
#include "support/MainLoop.h"
#include "ui/buttons/EditorButton.h"
#include "ui/eq/EqBandStrip.h"
#include "ui/support/ViewTestSupport.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace zorv {
namespace {

// The view is built from the model, so the model has to stay declared first: it is then ready
// before the view and destroyed after it.
struct ViewRig {
    EqModel model;
    EqView view{model, EqTheme(AudioEditorTheme::standard()), QStringLiteral("Apply")};

    // The literal positions in the tests, such as a right edge at 970, are worked out from the
    // default width of 980.
    explicit ViewRig(QSize size = QSize(980, 360))
    {
        test::useBundledFont();
        view.resize(size);
        view.show();
    }
    // Callers wrap this in ASSERT_TRUE, so that a change that never arrives ends the test before
    // the checks that build on it.
    bool settle(const std::function<bool()>& done) { return test::runMainLoopUntil(done); }
};

TEST(EqViewTest, ResetAndApplyAreEnabledOnlyWhenTheSettingsCallForThem)
{
    ViewRig rig;
    EXPECT_FALSE(rig.view.resetButton()->isEnabled());
    EXPECT_FALSE(rig.view.applyButton()->isEnabled());
    EXPECT_TRUE(rig.view.closeButton()->isEnabled());

    // A band switched on without gain: no longer the defaults, still transparent.
    EqSettings s = rig.model.settings();
    // The copy s is kept and changed further below, so the next step has the band both on and at 3
    // dB.
    s.bands[1].on = true;
    rig.model.set(s);
    ASSERT_TRUE(rig.settle([&] { return rig.view.resetButton()->isEnabled(); }));
    // Checked only after Reset has changed, when the view has already reacted to this setting.
    EXPECT_FALSE(rig.view.applyButton()->isEnabled());

    s.bands[1].gainDb = 3;
    rig.model.set(s);
    ASSERT_TRUE(rig.settle([&] { return rig.view.applyButton()->isEnabled(); }));

    // Reset puts everything back and disables both again.
    QTest::mouseClick(rig.view.resetButton(), Qt::LeftButton);
    // No wait is needed here, because the click resets the model directly; only the buttons lag
    // behind.
    EXPECT_EQ(rig.model.settings(), EqSettings{});
    EXPECT_TRUE(rig.model.isDefault());
    ASSERT_TRUE(rig.settle([&] { return !rig.view.resetButton()->isEnabled(); }));
    EXPECT_FALSE(rig.view.applyButton()->isEnabled());
}

TEST(EqViewTest, CloseAndApplyCallTheModelsCallbacksOnlyWhenSet)
{
    ViewRig rig;
    EqSettings s = rig.model.settings();
    // Apply is disabled at the defaults, and a disabled widget ignores the mouse, so the settings
    // must differ audibly before the clicks below can mean anything.
    s.gainDb = 2;
    rig.model.set(s);
    ASSERT_TRUE(rig.settle([&] { return rig.view.applyButton()->isEnabled(); }));
    // Not installed: nothing happens (and nothing breaks).
    QTest::mouseClick(rig.view.closeButton(), Qt::LeftButton);
    QTest::mouseClick(rig.view.applyButton(), Qt::LeftButton);
    int closes = 0, applies = 0;
    // The callbacks are set after the view was built and clicked, so the view must look them up at
    // the time of each click.
    rig.model.onClose = [&] { ++closes; };
    rig.model.onApply = [&] { ++applies; };
    QTest::mouseClick(rig.view.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(applies, 0);
    QTest::mouseClick(rig.view.applyButton(), Qt::LeftButton);
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(closes, 1);
}

TEST(EqViewTest, TopBarPlacesResetLeftAndCloseThenApplyRight)
{
    ViewRig rig;
    const QRect reset = rig.view.resetButton()->geometry();
    const QRect close = rig.view.closeButton()->geometry();
    const QRect apply = rig.view.applyButton()->geometry();
    EXPECT_EQ(reset.topLeft(), QPoint(10, 8));
    EXPECT_EQ(reset.height(), 24);
    // QRect::right() is the last column inside the rectangle, one less than the edge, hence the +
    // 1: 969 + 1 = 970.
    EXPECT_EQ(apply.right() + 1, 980 - 10);
    // Close ends 7 points before Apply begins.
    EXPECT_EQ(close.right() + 1 + 7, apply.left());
    EXPECT_EQ(close.top(), 8);
    EXPECT_EQ(rig.view.applyButton()->toolTip(), "Write the EQ into the audio (undoable), then close it");

    // A longer title widens the apply button leftwards.
    rig.view.setApplyTitle(QStringLiteral("Apply to Selection"));
    EXPECT_EQ(rig.view.applyButton()->text(), "Apply to Selection");
    EXPECT_GT(rig.view.applyButton()->width(), apply.width());
    // The right edge is the fixed one, so Close has to move left with Apply's left edge to keep
    // the gap. The new layout holds as soon as setApplyTitle returns.
    EXPECT_EQ(rig.view.applyButton()->geometry().right() + 1, 970);
    EXPECT_EQ(rig.view.closeButton()->geometry().right() + 1 + 7, rig.view.applyButton()->geometry().left());
}

TEST(EqViewTest, AreasStackTopBarGraphAndStrip)
{
    struct Case {
        QSize size;
        QRect graph;
        QRect strip;
    };
    // The top bar takes 40 points and the strip 74, and the graph gets the rest: 360 - 40 - 74 =
    // 246, which puts the strip at 40 + 246 = 286. At height 90 the rest would be -24, so the
    // strip runs past the view's bottom edge, from 41 to 115.
    const Case cases[] = {
        {{980, 360}, {0, 40, 980, 246}, {0, 286, 980, 74}},
        // Too short: the graph keeps 1 point, the strip starts right below it.
        {{300, 90}, {0, 40, 300, 1}, {0, 41, 300, 74}},
    };
    for (const Case& c : cases) {
        ViewRig rig(c.size);
        EXPECT_EQ(rig.view.graph()->geometry(), c.graph);
        EXPECT_EQ(rig.view.bandStrip()->geometry(), c.strip);
        // The knobs' frames are the strip's, in the view's coordinates.
        const EqKnobID output{-3, EqBandParam::gain};
        EXPECT_EQ(rig.view.knobFrames().at(output), rig.view.bandStrip()->knobFrames().at(output).translated(0, c.strip.top()));
        // 2 cuts + 4 bands x 3 + 1 output = 15.
        EXPECT_EQ(rig.view.knobFrames().size(), 15u); // one for each cut, three for each band, the output
    }
}

TEST(EqViewTest, ChipCyclesTheDisplayRange)
{
    ViewRig rig;
    ui::EditorButton* chip = rig.view.dbRangeChip();
    EXPECT_EQ(chip->text(), "20dB");
    EXPECT_EQ(chip->toolTip(), "Display range of the graph");
    for (const auto& [range, text] : {std::pair{30.0, "30dB"}, {6.0, "6dB"}, {12.0, "12dB"}, {20.0, "20dB"}}) {
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(rig.model.dbRange.peek(), range);
        // The copy text = text is there because a lambda cannot capture a structured binding by
        // name before C++20.
        ASSERT_TRUE(rig.settle([&, text = text] { return chip->text() == QString::fromUtf8(text); }));
    }
    // The chip lives in the graph, 6 points down, its right edge 4 points left of the ruler.
    EXPECT_EQ(chip->parentWidget(), rig.view.graph());
    EXPECT_EQ(chip->geometry().top(), 6);
    // 980 less the 26-point ruler and the 4-point gap puts the edge at 950.
    EXPECT_EQ(chip->geometry().right() + 1, 980 - 26 - 4);
    // The fraction is cut off, not rounded: 12.9 would otherwise read 13dB.
    EXPECT_EQ(EqView::dbRangeText(12.9), "12dB");
}

// The position is in the target's own coordinates. The pixel delta stays empty, so only the angle
// counts, in Qt's units of 120 to a wheel notch.
void sendWheel(QWidget* target, QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(QPointF(at), target->mapToGlobal(QPointF(at)), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST(EqViewTest, WheelOverAKnobTurnsItAndOverTheTopBarOnlyUsesTheEventUp)
{
    ViewRig rig;
    const EqKnobID output{-3, EqBandParam::gain};
    const QRectF frame = rig.view.knobFrames().at(output);
    // knobFrames() speaks in the view's coordinates, but the event goes to the strip, so the
    // strip's position is taken off.
    const QPoint inStrip = (frame.center() - rig.view.bandStrip()->pos()).toPoint();
    // 120 lines: 120 / 1440 of the range, 2 dB.
    for (int i = 0; i < 12; ++i)
        sendWheel(rig.view.bandStrip(), inStrip, {0, 1200});
    // An angle of 1200 is 10 lines, so 12 events make 120. A twelfth of the output gain's 24 dB
    // range is 2 dB.
    EXPECT_NEAR(rig.model.settings().gainDb, 2, 1e-9);
    EXPECT_EQ(rig.model.activeNode.peek(), -3);
    // The gesture ends 0.35 s after the last event.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !rig.model.activeNode.peek().has_value(); }));

    // Over a button of the top bar: nothing changes, and the event goes no further.
    const EqSettings before = rig.model.settings();
    QWheelEvent event(QPointF(5, 5), rig.view.resetButton()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt events start out accepted, so the flag is cleared first; what counts below is the result
    // that sendEvent returns.
    event.ignore();
    const bool taken = QApplication::sendEvent(rig.view.resetButton(), &event);
    EXPECT_TRUE(taken);
    EXPECT_EQ(rig.model.settings(), before);
    EXPECT_FALSE(rig.model.activeNode.peek().has_value());
}

TEST(EqViewTest, WheelInAnotherWindowIsNotTaken)
{
    ViewRig rig;
    QWidget other;
    other.resize(980, 360);
    other.show();
    // Both windows are 980 x 360, so this point would hit the output knob if the position alone
    // decided. Only the window the event belongs to can rule it out.
    const QPoint samePlace = (rig.view.knobFrames().at(EqKnobID{-3, EqBandParam::gain}).center()).toPoint();
    const EqSettings before = rig.model.settings();
    sendWheel(&other, samePlace, {0, 1200});
    EXPECT_EQ(rig.model.settings(), before);
}

TEST(EqViewTest, WheelOverTheGraphChangesTheNearestBandsQ)
{
    ViewRig rig;
    // Band 2 (1 kHz) lies near the middle of a 954-point graph area.
    const double x = std::log(1000.0 / 20) / std::log(1000.0) * 954;
    sendWheel(rig.view.graph(), QPoint(static_cast<int>(x), 100), {0, 120 * 120}, Qt::ShiftModifier);
    // With Shift, 5400 lines multiply Q by 100, so 120 lines take it from 1 to about 1.108. The
    // band stays off, since turning the wheel must not switch it on.
    EXPECT_NEAR(rig.model.settings().bands[2].q, std::pow(100.0, 120.0 / 5400), 1e-9);
    EXPECT_FALSE(rig.model.settings().bands[2].on);
    EXPECT_EQ(rig.model.activeNode.peek(), 2);
}

TEST(EqViewTest, PaintsThePanelBackgroundFromTheTheme)
{
    AudioEditorTheme light;
    // The last byte is alpha. It is half transparent here, yet the panel must show the plain
    // opaque colour, with nothing blended in from behind.
    light.colors.set(AudioEditorThemeColor::topbarBg, 0xE8E4DC80);
    EqModel model;
    EqView view(model, EqTheme(light), QStringLiteral("Apply"));
    view.resize(980, 360);
    const QImage image = test::grabbed(view);
    // The image is measured in device pixels, so each point is scaled before its pixel is read.
    const double ratio = image.devicePixelRatio();
    // Between Reset and Close in the top bar, and in the band strip's free corner.
    for (const QPointF p : {QPointF(300, 20), QPointF(2, 358)})
        EXPECT_EQ(image.pixelColor(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio)),
                  QColor(0xE8, 0xE4, 0xDC));

    // Another theme: the panel and its buttons take it.
    AudioEditorTheme dark;
    dark.colors.set(AudioEditorThemeColor::topbarBg, 0x202428FF);
    dark.colors.set(AudioEditorThemeColor::topbarButtonBg, 0x3A3F46FF);
    view.setTheme(EqTheme(dark));
    const QImage again = test::grabbed(view);
    EXPECT_EQ(again.pixelColor(static_cast<int>(300 * ratio), static_cast<int>(20 * ratio)), QColor(0x20, 0x24, 0x28));
    // Just inside Close's left edge, so that the pixel read is the button's fill and not its
    // label.
    const QPoint inClose = view.closeButton()->geometry().topLeft() + QPoint(3, 12);
    EXPECT_EQ(again.pixelColor(static_cast<int>(inClose.x() * ratio), static_cast<int>(inClose.y() * ratio)),
              QColor(0x3A, 0x3F, 0x46));
}

} // namespace
} // namespace zorv
