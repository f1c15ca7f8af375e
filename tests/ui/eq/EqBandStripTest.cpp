/*
 * Drives a real strip widget with mouse, double-click and tooltip events and checks what reaches
 * the model, the hover callbacks and the screen. Each test builds its own StripRig, sets up the
 * model through setSettings, finds a knob's position through centre or knob, sends events there
 * and reads the model back. A press marks the knob's node as active, moves change its parameter
 * and the release clears the mark. Expected values follow from 240 points of travel for a knob's
 * full range.
 */
#include "ui/eq/EqBandStrip.h"

#include "dsp/eq/EqModel.h"
#include "ui/buttons/EditorButton.h"
#include "support/MainLoop.h"
#include "ui/support/ViewTestSupport.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zorv {
namespace {

// Model, layout and strip wired together, with a record of the settings sent out and of the
// hovered knob. The callbacks capture this, so a rig has to stay where it was built.
struct StripRig {
    EqModel model;
    EqLayout layout;
    // Declared after model and layout, because members are initialised in the order of declaration
    // and the strip is built from both.
    EqBandStrip strip{model, layout, EqTheme(AudioEditorTheme::standard())};
    std::vector<EqSettings> reports;
    std::optional<EqKnobID> hover;

    StripRig()
    {
        test::useBundledFont();
        model.onSettingsChanged = [this](const EqSettings& s) { reports.push_back(s); };
        strip.onKnobEntered = [this](EqKnobID id) { hover = id; };
        // Clears the record just for the knob it still names: if the next knob's enter comes
        // before the old one's leave, the new hover survives.
        strip.onKnobLeft = [this](EqKnobID id) {
            if (hover == id)
                hover.reset();
        };
        // 980 × 74 is the size worked through in the layout tests, where each column has its full
        // width.
        strip.resize(980, 74);
        strip.show();
    }

    // Searches column by column and throws on an id without a knob, so a mistaken id ends the test
    // instead of clicking some other spot.
    const EqStripKnob& knob(EqKnobID id) const
    {
        for (const EqStripColumn& column : strip.columns())
            for (const EqStripKnob& knob : column.knobs)
                if (knob.id == id)
                    return knob;
        throw std::logic_error("no such knob");
    }
    QPoint centre(EqKnobID id) const { return knob(id).dial.center().toPoint(); }
    // Edits a copy and hands it to the model in one go, then empties the record, so that a test
    // counts just the reports its own mouse events cause.
    void setSettings(const std::function<void(EqSettings&)>& change)
    {
        EqSettings s = model.settings();
        change(s);
        model.set(s);
        reports.clear();
    }
};

const EqKnobID band0Freq{0, EqBandParam::freq};
const EqKnobID band2Gain{2, EqBandParam::gain};

TEST(EqBandStripTest, ClickWithoutMovingWritesTheValueBackAndMarksTheNodeWhileHeld)
{
    StripRig rig;
    // 7.3 is off any round step, so turning it into a knob position and back could show up as a
    // tiny difference; the tolerance below allows for that.
    rig.setSettings([](EqSettings& s) { s.bands[2].gainDb = 7.3; });
    QTest::mousePress(&rig.strip, Qt::LeftButton, Qt::NoModifier, rig.centre(band2Gain));
    EXPECT_EQ(rig.model.activeNode.peek(), 2);
    // The press itself has to bring up the hover, as no move came before it.
    EXPECT_EQ(rig.hover, band2Gain);
    QTest::mouseRelease(&rig.strip, Qt::LeftButton, Qt::NoModifier, rig.centre(band2Gain));
    EXPECT_EQ(rig.model.activeNode.peek(), std::nullopt);
    EXPECT_EQ(rig.hover, band2Gain); // the end of a drag leaves the hovered knob
    EXPECT_NEAR(rig.model.settings().bands[2].gainDb, 7.3, 1e-9);
    EXPECT_LE(rig.reports.size(), 1u); // at most a rounding difference went out
}

TEST(EqBandStripTest, DragChangesExactlyOneParameterAndShiftIsFiner)
{
    struct Case {
        bool shift;
        double hz;
    };
    // 120 points are half of the 240 point travel: 20 × 1000^(1/2) = 632.46 Hz. With Shift they
    // count an eighth, so 20 × 1000^(1/16) = 30.80 Hz.
    for (const Case c : {Case{false, 632.46}, Case{true, 30.80}}) {
        SCOPED_TRACE(c.shift);
        StripRig rig;
        rig.setSettings([](EqSettings& s) {
            // Starting at the bottom of the range leaves the whole travel free upwards; the gain
            // of 4 is there to reveal a drag that touches more than the frequency.
            s.bands[0].freqHz = 20;
            s.bands[0].gainDb = 4;
        });
        const EqSettings before = rig.model.settings();
        const QPoint start = rig.centre(band0Freq);
        QTest::mousePress(&rig.strip, Qt::LeftButton, Qt::NoModifier, start);
        // Four moves of 30 points each, so the result also shows that the steps add up to the same
        // value as one long move.
        for (int dy = -30; dy >= -120; dy -= 30) {
            // Built by hand, because QTest::mouseMove has no parameter for keyboard modifiers.
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)), rig.strip.mapToGlobal(QPointF(start + QPoint(0, dy))),
                             Qt::NoButton, Qt::LeftButton, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::sendEvent(&rig.strip, &move);
        }
        QTest::mouseRelease(&rig.strip, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -120));
        EqSettings after = rig.model.settings();
        EXPECT_NEAR(after.bands[0].freqHz, c.hz, 0.01);
        // With the frequency put back, comparing the whole settings proves that gain, Q, switch
        // and the other nodes were left alone.
        after.bands[0].freqHz = before.bands[0].freqHz;
        EXPECT_EQ(after, before);
        EXPECT_EQ(rig.model.activeNode.peek(), std::nullopt);
    }
}

TEST(EqBandStripTest, DraggingPastTheEndHoldsAndTheModelClamps)
{
    StripRig rig;
    const EqKnobID output{-3, EqBandParam::gain};
    const QPoint start = rig.centre(output);
    QTest::mousePress(&rig.strip, Qt::LeftButton, Qt::NoModifier, start);
    // From 0 dB, 120 points reach the top at 12; the other 280 are overshoot that must not be
    // stored up.
    QTest::mouseMove(&rig.strip, start + QPoint(0, -400));
    EXPECT_EQ(rig.model.settings().gainDb, 12);
    QTest::mouseMove(&rig.strip, start + QPoint(0, -380)); // back 20 points: at once
    // 24 dB over 240 points is 0.1 dB a point, so 20 points back from the end give 10 dB.
    EXPECT_NEAR(rig.model.settings().gainDb, 12 - 20.0 / 240 * 24, 1e-9);
    QTest::mouseRelease(&rig.strip, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -380));
}

// Sends the double-click event alone. QTest::mouseDClick would add presses and releases of its
// own, and the test below needs to choose that sequence itself.
void sendDoubleClickEvent(QWidget* widget, QPoint at)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(EqBandStripTest, DoubleClickResetsOnlyThatParameterAndKeepsTheSwitch)
{
    // Qt delivers a double click's second press as a press and a double
    // click, or as the double click alone.
    for (const bool secondPress : {true, false}) {
        // Run with the band on and off, as a reset must not switch it either way.
        for (const bool on : {true, false}) {
            SCOPED_TRACE(testing::Message() << "second press " << secondPress << ", on " << on);
            StripRig rig;
            rig.setSettings([on](EqSettings& s) {
                s.bands[2].on = on;
                s.bands[2].gainDb = -9;
                // A second value away from its default: a reset of the whole band would lose it
                // and fail the comparison.
                s.bands[2].q = 3;
            });
            // Read back from the model, so the expectation differs from the starting state in the
            // gain and nothing else.
            EqSettings expected = rig.model.settings();
            expected.bands[2].gainDb = 0;
            const QPoint at = rig.centre(band2Gain);
            // The first click of the pair, complete with its release; the value must still be -9
            // dB after it.
            QTest::mouseClick(&rig.strip, Qt::LeftButton, Qt::NoModifier, at);
            if (secondPress)
                QTest::mousePress(&rig.strip, Qt::LeftButton, Qt::NoModifier, at);
            sendDoubleClickEvent(&rig.strip, at);
            EXPECT_EQ(rig.model.activeNode.peek(), 2); // the second click is a drag too
            // Ends the drag begun by the second click. It must write the reset value and not bring
            // back the -9 dB from before.
            QTest::mouseRelease(&rig.strip, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_EQ(rig.model.settings(), expected);
            EXPECT_EQ(rig.model.activeNode.peek(), std::nullopt);
        }
    }
}

// The low cut is off by default and its knob dimmed. Turning the knob changes the frequency but
// not the switch, unlike a drag of the same node in the graph, which switches it on.
TEST(EqBandStripTest, DimmedKnobsStillWorkAndLeaveTheNodeOff)
{
    StripRig rig;
    const EqKnobID lowCut{-1, EqBandParam::freq};
    const QPoint start = rig.centre(lowCut);
    QTest::mousePress(&rig.strip, Qt::LeftButton, Qt::NoModifier, start);
    // 24 points up are a tenth of the travel, well clear of the default 30 Hz.
    QTest::mouseMove(&rig.strip, start + QPoint(0, -24));
    QTest::mouseRelease(&rig.strip, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -24));
    EXPECT_GT(rig.model.settings().lowCut.freqHz, 30);
    EXPECT_FALSE(rig.model.settings().lowCut.on);
}

TEST(EqBandStripTest, PowerButtonsToggleTheirNodesAndShowTheirState)
{
    StripRig rig;
    EXPECT_EQ(rig.strip.powerButton(-3), nullptr); // the output has none
    // The nodes in the order of their columns. A button must still be inactive when its turn
    // comes, so a click that also switched a later node is caught here.
    for (const int64_t node : {-1, 0, 1, 2, 3, -2}) {
        SCOPED_TRACE(node);
        ui::EditorButton* button = rig.strip.powerButton(node);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isActive());
        QTest::mouseClick(button, Qt::LeftButton);
        const EqSettings& s = rig.model.settings();
        // The cuts are sorted out first; what reaches the index is 0 to 3, so the cast cannot wrap
        // a negative id.
        const bool on = node == -1 ? s.lowCut.on : node == -2 ? s.highCut.on : s.bands[static_cast<std::size_t>(node)].on;
        EXPECT_TRUE(on);
        // The model has changed by the time the click returns, but the button may follow later, so
        // the main loop runs until it does.
        ASSERT_TRUE(test::runMainLoopUntil([&] { return button->isActive(); }));
    }
    // Every node on: each click switched exactly its own.
    EqSettings allOn;
    allOn.lowCut.on = allOn.highCut.on = true;
    for (EqBand& band : allOn.bands)
        band.on = true;
    EXPECT_EQ(rig.model.settings(), allOn);
}

TEST(EqBandStripTest, HoverFollowsThePointerFromKnobToKnob)
{
    StripRig rig;
    const EqKnobID a{1, EqBandParam::freq};
    const EqKnobID b{1, EqBandParam::gain};
    // Aims at the middle of the frame, which takes in dial and label, as the whole frame belongs
    // to the knob.
    QTest::mouseMove(&rig.strip, rig.knob(a).frame.center().toPoint());
    EXPECT_EQ(rig.hover, a);
    // Moving straight to the neighbour must end with that one recorded, whichever of leave and
    // enter is reported first.
    QTest::mouseMove(&rig.strip, rig.knob(b).frame.center().toPoint());
    EXPECT_EQ(rig.hover, b);
    QTest::mouseMove(&rig.strip, QPoint(2, 2)); // free space
    EXPECT_EQ(rig.hover, std::nullopt);
}

TEST(EqBandStripTest, KnobsCarryTheirToolTip)
{
    StripRig rig;
    const auto tipAt = [&](QPoint at) {
        // Sent directly to the strip, which spares the test the wait of a resting pointer. The
        // event carries the position in both the widget's and the screen's coordinates.
        QHelpEvent help(QEvent::ToolTip, at, rig.strip.mapToGlobal(at));
        QApplication::sendEvent(&rig.strip, &help);
        return QToolTip::text();
    };
    const QString tip = QString::fromUtf8("Drag up / down (Shift = finer), scroll; double-click = default");
    EXPECT_EQ(tipAt(QPoint(2, 2)), QString()); // free space: none (asked first: hiding a tip takes a while)
    EXPECT_EQ(tipAt(rig.knob(EqKnobID{-3, EqBandParam::gain}).frame.center().toPoint()), tip);
    EXPECT_EQ(tipAt(rig.knob(band2Gain).label.center().toPoint()), tip); // the label belongs to the knob
}

TEST(EqBandStripTest, KnobsShowTheirPositionAndSwitchedOffNodesAreDimmed)
{
    StripRig rig;
    // One band on and the rest at their defaults gives a full and a dimmed ring in the same
    // picture.
    rig.setSettings([](EqSettings& s) { s.bands[1].on = true; });
    const QImage image = test::grabbed(rig.strip);
    const double ratio = image.devicePixelRatio();
    const auto ringAt = [&](EqKnobID id) {
        // The device pixel nearest to the middle of the ring, left of the centre.
        const QPointF c = rig.knob(id).dial.center();
        // The dial has a radius of 12, so 11 points left of its centre lies on the ring. A pixel's
        // middle is half a pixel past its index, hence the -0.5 after scaling to device pixels.
        return image.pixelColor(static_cast<int>(std::lround((c.x() - 11) * ratio - 0.5)),
                                static_cast<int>(std::lround(c.y() * ratio - 0.5)));
    };
    const EqTheme theme(AudioEditorTheme::standard());
    // Band 1 is on: its ring in full; band 2 off: blended toward the panel.
    EXPECT_EQ(ringAt({1, EqBandParam::q}), theme.knobRing);
    // Same parameter on a band that is off: the colour has to differ, by how much is left open.
    EXPECT_NE(ringAt({2, EqBandParam::q}), theme.knobRing);
    // The output knob is never dimmed.
    EXPECT_EQ(ringAt({-3, EqBandParam::gain}), theme.knobRing);
}

} // namespace
} // namespace zorv
