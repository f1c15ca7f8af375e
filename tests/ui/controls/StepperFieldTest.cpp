/*
 * Exercises the stepper field as a widget: mouse drags, double clicks and wheel events go in, and
 * the bound value, the accepted flag or painted pixels come out. Rig supplies the value, the clock
 * and the Shift key, so timing and modifiers are set by hand rather than taken from the system.
 * Drag offsets count from the press position with up negative, two points to a step. The drawing
 * tests paint the field into an image and rebuild expected positions from the same font and
 * chevron measures, so a change in the field's look has to be carried over to their numbers.
 */
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/controls/ValueWithUnit.h"

#include "platform/observation/Observation.h"
#include "ui/support/ViewTestSupport.h"
#include "ui/kit/ViewKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cstdint>
#include <vector>

namespace zorv::ui {
namespace {

// The spectral bar's Size field over an observable value, with its own clock
// and Shift key.
struct Rig {
    // Declared before the field, which binds to it and reads the clock and Shift members through
    // closures, so they are destroyed after it.
    platform::Observable<int64_t> value{100};
    double now = 0.0;
    bool shift = false;
    AudioEditorStepperField field;

    explicit Rig(AudioEditorStepperField::Look look = sizeLook())
        : field(ValueBinding<int64_t>::to(value), {4, 400, 40, 5, 1, 2.0}, valueWithUnitFormat(QStringLiteral(" pt")),
                look)
    {
        test::useBundledFont();
        field.setClock([this] { return now; });
        field.setShiftSource([this] { return shift; });
        field.resize(field.sizeHint());
    }

    static AudioEditorStepperField::Look sizeLook()
    {
        AudioEditorStepperField::Look look;
        // The three colours are distinct so that a single pixel tells background from border. The
        // width 96, height 24 and padding 12 appear again as plain numbers in the drawing tests.
        look.bg = QColor(0x30, 0x30, 0x40);
        look.text = QColor(0xE0, 0xE0, 0xE0);
        look.border = QColor(0x80, 0x10, 0x10);
        look.radius = 2;
        look.height = 24;
        look.scrolls = true;
        look.width = 96;
        look.padding = 12;
        return look;
    }

    // Each entry is an offset from the press point, not from the previous entry. The release
    // happens at the last offset, and an empty list gives a plain click.
    void drag(std::vector<int> ys)
    {
        const QPoint start(40, 12);
        QTest::mousePress(&field, Qt::LeftButton, Qt::NoModifier, start);
        for (int y : ys)
            QTest::mouseMove(&field, start + QPoint(0, y));
        QTest::mouseRelease(&field, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, ys.empty() ? 0 : ys.back()));
    }

    bool wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(40, 12), field.mapToGlobal(QPointF(40, 12)), pixels, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // Cleared first so that a true result comes from the event being handled, not from the
        // flag's initial state.
        event.setAccepted(false);
        QApplication::sendEvent(&field, &event);
        return event.isAccepted();
    }
};

TEST(AudioEditorStepperField, DragUpByOneStepsDistanceAddsOneStepAndShiftTakesTheFineStep)
{
    Rig rig;
    rig.drag({-2});
    EXPECT_EQ(rig.value.get(), 105);
    // Every press takes a new anchor from the current value: 4 points down is two steps of 5 from
    // 105, giving 95, and the fine step up then gives 96.
    rig.drag({4});
    EXPECT_EQ(rig.value.get(), 95);
    rig.shift = true;
    rig.drag({-2});
    EXPECT_EQ(rig.value.get(), 96);
}

TEST(AudioEditorStepperField, PressingShiftMidDragDoesNotJump)
{
    Rig rig;
    const QPoint start(40, 12);
    QTest::mousePress(&rig.field, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&rig.field, start + QPoint(0, -6)); // three coarse steps
    EXPECT_EQ(rig.value.get(), 115);
    rig.shift = true;
    // The first move after the Shift change only sets a new anchor, at -7 and 115. Counting all 7
    // points from the first anchor in fine steps would make the value fall to 104.
    QTest::mouseMove(&rig.field, start + QPoint(0, -7));
    EXPECT_EQ(rig.value.get(), 115);
    QTest::mouseMove(&rig.field, start + QPoint(0, -10)); // 3 points past the new anchor: 2 fine steps
    EXPECT_EQ(rig.value.get(), 117);
    QTest::mouseRelease(&rig.field, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -10));
}

TEST(AudioEditorStepperField, TwoClicksResetOnlyWhenCloserThanTheInterval)
{
    struct Case {
        double interval;
        int64_t expected;
    };
    for (const Case c : {Case{0.2, 40}, Case{0.35, 100}}) {
        SCOPED_TRACE(c.interval);
        // A fresh rig per case, since a click left over from the previous case could pair with the
        // next one.
        Rig rig;
        QTest::mouseClick(&rig.field, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
        rig.now += c.interval;
        QTest::mouseClick(&rig.field, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
        EXPECT_EQ(rig.value.get(), c.expected);
    }
}

TEST(AudioEditorStepperField, OneNotchIsOneStepAndAFieldThatDoesNotScrollLetsTheWheelThrough)
{
    Rig rig;
    EXPECT_TRUE(rig.wheel({}, {0, 120}));
    EXPECT_EQ(rig.value.get(), 105);
    // A delta of three notches in one event is still a single step, so 105 falls to 100 and not to
    // 90.
    EXPECT_TRUE(rig.wheel({}, {0, -360}));
    EXPECT_EQ(rig.value.get(), 100);
    rig.shift = true;
    // With Shift a horizontal delta counts as well, and it moves by the fine step, from 100 to
    // 101.
    EXPECT_TRUE(rig.wheel({}, {120, 0}, Qt::ShiftModifier));
    EXPECT_EQ(rig.value.get(), 101);

    auto look = Rig::sizeLook();
    look.scrolls = false;
    Rig still(look);
    // The event stays unaccepted, which lets Qt offer it to the parent, for example to scroll a
    // surrounding area.
    EXPECT_FALSE(still.wheel({}, {0, 120}));
    EXPECT_EQ(still.value.get(), 100);
}

TEST(AudioEditorStepperField, ValueTextIsRightAlignedBeforeTheChevron)
{
    Rig rig;
    const double chevronLeft = 96 - 12 - chevronSize(7).width();
    // Has to be the font the field draws with, otherwise the computed column would miss the digit.
    const QFont face = monospacedDigitsFont(12, FontWeight::semibold);
    // A column inside the first digit of "400 pt", left of where "4 pt" begins.
    const int column = static_cast<int>(chevronLeft - 6 - textWidth(face, QStringLiteral("400 pt"))) + 2;
    const auto inkInColumn = [&](int64_t value) {
        rig.value.set(value);
        const QImage image =
            test::paintedImage(QSizeF(96, 24), 1.0, [&](QPainter& p, QSizeF size) { rig.field.draw(p, size); });
        // Only rows 2 to 21 count, because the border at the top and bottom would otherwise be
        // taken for ink.
        for (int y = 0; y < 24; ++y)
            if (image.pixelColor(column, y) != Rig::sizeLook().bg && y > 1 && y < 22)
                return true;
        return false;
    };
    EXPECT_TRUE(inkInColumn(400));
    EXPECT_FALSE(inkInColumn(4));
}

TEST(AudioEditorStepperField, BoxFillBorderAndChevronPixels)
{
    Rig rig;
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image =
            test::paintedImage(QSizeF(96, 24), ratio, [&](QPainter& p, QSizeF size) { rig.field.draw(p, size); });
        // Takes points and converts them to device pixels, so the same coordinates serve both
        // ratios: x = 95 is pixel 95 at 1.0 and pixel 190 at 2.0.
        const auto at = [&](double x, double y) {
            return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
        };
        EXPECT_EQ(at(0, 12), Rig::sizeLook().border);  // the 1-point border, stroked inside
        EXPECT_EQ(at(95, 12), Rig::sizeLook().border);
        EXPECT_EQ(at(3, 12), Rig::sizeLook().bg);     // inside the left padding
        EXPECT_EQ(at(94, 12), Rig::sizeLook().bg);
        // The chevron's two arms cross its middle column above and below the centre.
        const double cx = 96 - 12 - chevronSize(7).width() / 2;
        bool up = false, down = false;
        for (double y = 0; y < 12; y += 0.5)
            up = up || at(cx, y) != Rig::sizeLook().bg;
        for (double y = 12; y < 24; y += 0.5)
            down = down || at(cx, y) != Rig::sizeLook().bg;
        EXPECT_TRUE(up && down);
    }
}

TEST(AudioEditorStepperField, WithoutAWidthTheFieldIsAsWideAsTheWiderBoundForEveryValue)
{
    auto look = Rig::sizeLook();
    // With no fixed width, the size hint has to come from the content.
    look.width.reset();
    Rig rig(look);
    const QFont face = monospacedDigitsFont(12, FontWeight::semibold);
    // Padding of 12 on both sides, the text of the wider bound, the gap of 6 and the chevron,
    // rounded up so that nothing is cut off. Measuring a bound instead of the current value keeps
    // the width steady while the value changes.
    const int expected = static_cast<int>(
        std::ceil(24 + textWidth(face, QStringLiteral("400 pt")) + 6 + chevronSize(7).width()));
    for (int64_t value : {4, 40, 100, 400}) {
        rig.value.set(value);
        EXPECT_EQ(rig.field.sizeHint().width(), expected) << value;
    }
}

} // namespace
} // namespace zorv::ui
