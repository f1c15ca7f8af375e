/*
 * Paints buttons, segments and icons into images and samples single pixels to check their colours,
 * sizes and bounds. look() supplies one fixed palette and set of measures, which the expected
 * values repeat. drawButton() paints through the static EditorButton::paint, so most looks need no
 * widget; only the click test builds a real button. Tests that draw or measure labels load the
 * bundled font first, so label sizes come from a known font.
 */
#include "ui/buttons/EditorButton.h"
#include "ui/buttons/EditorIcons.h"

#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace zorv::ui {
namespace {

// The colours 20, 90 and (0, 100, 255) return below as the fill, border and highlight. The 24 is
// the button's height and the 10 its padding on each side of the label.
EditorButtonLook look(std::optional<double> minWidth = {})
{
    return {QColor(20, 20, 20), QColor(200, 200, 200), QColor(90, 90, 90), QColor(0, 100, 255),
            QColor(255, 255, 255), 2, 24, 10, minWidth};
}

// Taking the state as plain arguments lets a test combine highlighted with disabled, without
// steering a widget into that state.
QImage drawButton(QSizeF size, bool highlighted, bool enabled, double ratio = 1)
{
    return test::paintedImage(size, ratio, [&](QPainter& p, QSizeF s) {
        EditorButton::paint(p, s, look(), EditorButtonLabel::title("Save Slices", 11), highlighted, enabled);
    });
}

TEST(EditorButton, plainHighlightedAndDisabledLooks)
{
    ASSERT_TRUE(test::useBundledFont());
    const QSizeF size(80, 24);
    struct Case {
        bool highlighted, enabled;
        QColor fill;   // at (4, 12), inside the border, clear of the label
        QColor border; // at (0, 12)
        // Expected alpha of the fill pixel. At 0.35 opacity it is 0.35 × 255 = 89.25, stored as
        // 89.
        int alpha;
    };
    const Case cases[] = {
        {false, true, QColor(20, 20, 20), QColor(90, 90, 90), 255},
        {true, true, QColor(0, 100, 255), QColor(0, 100, 255), 255},
        {false, false, QColor(20, 20, 20), QColor(90, 90, 90), 89}, // 0.35 opacity
        {true, false, QColor(0, 100, 255), QColor(0, 100, 255), 89},
    };
    for (const Case& c : cases) {
        const QImage image = drawButton(size, c.highlighted, c.enabled);
        const QColor fill = test::pixel(image, 4, 12);
        const QColor border = test::pixel(image, 0, 12);
        EXPECT_NEAR(fill.alpha(), c.alpha, 1);
        EXPECT_NEAR(fill.red(), c.fill.red(), 2);
        EXPECT_NEAR(fill.blue(), c.fill.blue(), 2);
        EXPECT_NEAR(border.red(), c.border.red(), 2);
        EXPECT_NEAR(border.blue(), c.border.blue(), 2);
    }
}

TEST(EditorButton, widthIsTheLargerOfMinWidthAndLabelPlusPadding)
{
    ASSERT_TRUE(test::useBundledFont());
    const EditorButtonLabel label = EditorButtonLabel::title("OK", 11);
    // The label's width plus 10 points of padding on each side.
    const double natural = label.size().width() + 20;
    EXPECT_DOUBLE_EQ(EditorButton::sizeFor(look(), label).width(), natural);
    EXPECT_DOUBLE_EQ(EditorButton::sizeFor(look(72.0), label).width(), 72);
    // A minimum below the natural width has no effect.
    EXPECT_DOUBLE_EQ(EditorButton::sizeFor(look(1.0), label).width(), natural);
    EXPECT_DOUBLE_EQ(EditorButton::sizeFor(look(), label).height(), 24);
    // A long title grows the button instead of being cut.
    const EditorButtonLabel longer = EditorButtonLabel::title("A much longer title than that", 11);
    // More than 112 points wide, so the 72 is a floor and never a cap.
    EXPECT_GT(EditorButton::sizeFor(look(72.0), longer).width(), 72 + 40);
}

TEST(EditorButton, aDisabledButtonIgnoresClicksAndAnActivePressLooksTheSame)
{
    ASSERT_TRUE(test::useBundledFont());
    EditorButton button(look(), EditorButtonLabel::title("Clear", 11));
    int clicks = 0;
    button.setAction([&] { ++clicks; });
    button.resize(button.sizeHint());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The second click must leave the count at 1, not raise it to 2.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    button.setEnabled(true);
    button.setActive(true);
    // This pixel is left of the label and inside the border, so it shows the fill alone.
    const QColor active = test::grabbed(button).pixelColor(4, 12);
    // Sets the pressed look without a click. Active and pressed must share the accent fill, so
    // pressing an active button changes nothing here.
    button.setDown(true);
    EXPECT_EQ(test::grabbed(button).pixelColor(4, 12), active);
    EXPECT_EQ(active, QColor(0, 100, 255));
}

TEST(SegmentStyle, aSelectedSegmentTakesTheAccentAndNoBorder)
{
    ASSERT_TRUE(test::useBundledFont());
    const EditorButtonLabel label = EditorButtonLabel::symbol(EditorIcons::Symbol::zoomIn, 13);
    // Starts unselected, with a fixed width of 30, no padding and a height of 24. The steps below
    // change this one style in place, so each check builds on the changes before it.
    SegmentStyle style{QColor(200, 200, 200), QColor(0, 100, 255), QColor(255, 255, 255), false, 30.0, 0, 24};
    const auto draw = [&](const SegmentStyle& s, bool pressed) {
        return test::paintedImage({30, 24}, 1, [&](QPainter& p, QSizeF size) { s.paint(p, size, label, pressed); });
    };
    // Unselected and not pressed, a segment leaves its background unpainted; pressing alone is
    // enough to fill it.
    EXPECT_FALSE(test::painted(draw(style, false), 1, 1));
    EXPECT_EQ(test::pixel(draw(style, true), 1, 1), QColor(0, 100, 255));
    style.selected = true;
    // Even the corner pixel has the accent, which rules out a border in another colour.
    EXPECT_EQ(test::pixel(draw(style, false), 0, 0), QColor(0, 100, 255));
    EXPECT_EQ(style.sizeFor(label), QSizeF(30, 24));
    // With no fixed width, the segment takes the label's width plus the padding on both sides,
    // here 5 + 5.
    style.width.reset();
    style.padding = 5;
    EXPECT_DOUBLE_EQ(style.sizeFor(label).width(), label.size().width() + 10);
    // A clear accent shows only the label's colour change.
    style.accentBg = Qt::transparent;
    // The style is still selected here, so the empty pixel comes from the clear accent.
    EXPECT_FALSE(test::painted(draw(style, false), 1, 1));
}

TEST(EditorIcons, theLoopGlyphKeepsItsFrameAndItsGapHoldsTheArrowHead)
{
    const QRectF bounds = EditorIcons::loopPath().boundingRect();
    // The path keeps 0.6 clear on both sides of a frame 14 wide: 14 − 0.6 = 13.4.
    EXPECT_NEAR(bounds.left(), 0.6, 1e-9);
    EXPECT_NEAR(bounds.right(), 13.4, 1e-9);
    EXPECT_NEAR(bounds.top(), 0.6, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 8, 1e-9);
    // Drawn into a larger rectangle it keeps 14 × 11, centred.
    const QImage image = test::paintedImage({40, 40}, 1, [](QPainter& p, QSizeF s) {
        // Centring puts the frame's corner at (40 − 14) / 2 = 13 and (40 − 11) / 2 = 14.5.
        EditorIcons::paintLoopIcon(p, QRectF(QPointF(0, 0), s), Qt::black);
    });
    // The frame sits at (13, 14.5); its top edge at y 15.1, the head at (20.5, 22.5).
    EXPECT_TRUE(test::painted(image, 20, 15));
    EXPECT_TRUE(test::painted(image, 20, 22));
    // Rows 10 and 27 lie above and below the frame, which spans 14.5 to 25.5, and column 8 is left
    // of it. Paint there would mean the icon had been scaled up.
    EXPECT_FALSE(test::painted(image, 20, 10));
    EXPECT_FALSE(test::painted(image, 20, 27));
    EXPECT_FALSE(test::painted(image, 8, 20));
}

TEST(EditorIcons, everySymbolDrawsInsideItsBox)
{
    using S = EditorIcons::Symbol;
    // The list is written by hand, so a new symbol is covered only once it is added here.
    for (S symbol : {S::play, S::stop, S::undo, S::redo, S::cut, S::copy, S::paste, S::zoomIn, S::zoomOut,
                     S::magnifier, S::stepper, S::reveal, S::clear, S::back, S::power, S::waveform, S::checked}) {
        const QImage image = test::paintedImage({30, 30}, 1, [&](QPainter& p, QSizeF s) {
            // A 20-point box centred in 30 leaves a margin of 5, so the symbol may touch pixels 5
            // to 24 in each direction.
            EditorIcons::paintSymbol(p, symbol, QRectF(QPointF(0, 0), s), 20, Qt::black);
        });
        int inside = 0, outside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (test::painted(image, x, y))
                    (x >= 5 && x < 25 && y >= 5 && y < 25 ? inside : outside)++;
        // Guards against a symbol that draws nothing, which would pass the check for stray pixels.
        EXPECT_GT(inside, 10) << static_cast<int>(symbol);
        EXPECT_EQ(outside, 0) << static_cast<int>(symbol);
    }
}

} // namespace
} // namespace zorv::ui
