/*
 * Checks the small drawing helpers of the view kit: colours, pens, fills, fonts and text
 * placement. Colour, pen-property and font checks read the returned value directly, while the rest
 * paint into an off-screen image through test::paintedImage and then probe single pixels. Probes
 * sit on both sides of an expected edge, so a shape that is too large fails as surely as one that
 * is too small. The tests share no state, but those that use a font load the bundled one first.
 */
#include "ui/kit/ViewKit.h"

#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace zorv::ui {
namespace {

using Key = AudioEditorThemeColor;

// Starts from a default-constructed theme and sets one key. The value is packed as red, green,
// blue, alpha from the high byte down: 0x10203080 reads back as red 0x10 and alpha 0x80.
AudioEditorTheme themeWith(Key key, std::uint32_t rgba)
{
    AudioEditorTheme theme;
    theme.colors.set(key, rgba);
    return theme;
}

TEST(ViewKitColours, themeKeysBecomeColoursWithTheirAlphaOrMadeOpaque)
{
    const AudioEditorTheme theme = themeWith(Key::waveBg, 0x10203080);
    struct Case {
        QColor color;
        int red, green, blue, alpha;
    };
    // Opacity is a factor on alpha: 0x80 × 0.5 gives 0x40, and the opaque variant starts from 0xFF
    // instead and gives about 0x80. In the last row a factor of 2.0 leaves alpha at 200, so the
    // factor itself is capped at 1; capping only the product would give 255.
    const Case cases[] = {
        {themeColor(theme, Key::waveBg), 0x10, 0x20, 0x30, 0x80},
        {opaqueThemeColor(theme, Key::waveBg), 0x10, 0x20, 0x30, 0xFF},
        // The view's opacity multiplies the theme's own alpha.
        {themeColor(theme, Key::waveBg, 0.5), 0x10, 0x20, 0x30, 0x40},
        {opaqueThemeColor(theme, Key::waveBg, 0.5), 0x10, 0x20, 0x30, 0x80},
        {rgbaColor(0xFF000000), 0xFF, 0, 0, 0},
        {opaqueRgbaColor(0xFF000000, 0.0), 0xFF, 0, 0, 0},
        {withOpacity(QColor(1, 2, 3, 200), 2.0), 1, 2, 3, 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.red(), c.red);
        EXPECT_EQ(c.color.green(), c.green);
        EXPECT_EQ(c.color.blue(), c.blue);
        // Half of 255 is 127.5, so a tolerance of 1 accepts rounding either way.
        EXPECT_NEAR(c.color.alpha(), c.alpha, 1) << c.color.name(QColor::HexArgb).toStdString();
    }
}

TEST(ViewKitColours, aThemeWithoutTheKeyDrawsItsBuiltInDefault)
{
    const QColor ruler = themeColor(AudioEditorTheme::standard(), Key::rulerBg);
    EXPECT_EQ(ruler, QColor(0x1D, 0x1F, 0x27, 0xFF));
}

TEST(ViewKitPens, linesEndFlatWithoutCaps)
{
    // A 1-point line from x = 2 to x = 8 on a pixel row: a square or round
    // cap would reach into columns 1 and 8.
    for (double ratio : {1.0, 2.0}) {
        const QImage image = test::paintedImage({10, 4}, ratio, [](QPainter& p, QSizeF) {
            p.setPen(pen(Qt::black, 1));
            p.drawLine(QPointF(2, 1.5), QPointF(8, 1.5));
        });
        // The probed row is 1 at ratio 1 and 3 at ratio 2. Both lie inside the line, which covers
        // y = 1 to 2 in points.
        const int r = static_cast<int>(ratio);
        EXPECT_FALSE(test::painted(image, 2 * r - 1, r + r / 2)) << ratio;
        EXPECT_EQ(test::pixel(image, 2 * r, r + r / 2).alpha(), 255) << ratio;
        EXPECT_EQ(test::pixel(image, 8 * r - 1, r + r / 2).alpha(), 255) << ratio;
        EXPECT_FALSE(test::painted(image, 8 * r, r + r / 2)) << ratio;
    }
}

TEST(ViewKitPens, cornersAreMiteredAndRoundPensAreRound)
{
    // A right-angle corner at (10, 10) with an 8-point pen: a miter join
    // fills the outer corner square up to (6, 6), a round join leaves the
    // pixel at its far corner empty.
    auto corner = [](const QPen& thePen) {
        return test::paintedImage({24, 24}, 1, [&](QPainter& p, QSizeF) {
            p.setPen(thePen);
            QPainterPath path;
            path.moveTo(10, 22);
            path.lineTo(10, 10);
            path.lineTo(22, 10);
            p.drawPath(path);
        });
    };
    // Half the pen width is 4, so the mitered corner lands exactly on (6, 6). The point of that
    // pixel nearest the joint, (7, 7), is 3 × √2 ≈ 4.24 away, beyond the round join's radius of 4.
    EXPECT_EQ(test::pixel(corner(pen(Qt::black, 8)), 6, 6).alpha(), 255);
    EXPECT_FALSE(test::painted(corner(roundPen(Qt::black, 8)), 6, 6));
    // Qt's own default limit is 2, so the helper has to set this one explicitly.
    EXPECT_EQ(pen(Qt::black).miterLimit(), 10.0);
}

TEST(ViewKitPens, dashesAreMeasuredInPointsWhateverTheWidth)
{
    for (double width : {1.0, 2.0}) {
        const QImage image = test::paintedImage({20, 6}, 1, [&](QPainter& p, QSizeF) {
            // QPen counts dash lengths in pen widths, so 3 points on, 3 off must become 1.5 and
            // 1.5 at width 2. Without that conversion the wider pen would draw dashes of 6 points
            // and fill columns 3 and 5.
            p.setPen(dashedPen(Qt::black, width, 3, 3));
            p.drawLine(QPointF(0, 3), QPointF(20, 3));
        });
        // Dashes cover x = 0 to 3, 6 to 9 and 12 to 15, and the probes take the first and last
        // columns of dashes and gaps. Row 2 is touched at both widths: the line spans y = 2.5 to
        // 3.5 or 2 to 4.
        for (int x : {0, 2, 6, 8, 12})
            EXPECT_TRUE(test::painted(image, x, 2)) << "width " << width << " x " << x;
        for (int x : {3, 5, 9, 11})
            EXPECT_FALSE(test::painted(image, x, 2)) << "width " << width << " x " << x;
    }
}

TEST(ViewKitFills, overlappingShapesFillOnceByTheWindingRule)
{
    const QImage image = test::paintedImage({20, 10}, 1, [](QPainter& p, QSizeF) {
        QPainterPath path = windingPath();
        path.addRect(0, 0, 12, 10);
        path.addRect(6, 0, 12, 10);
        p.fillPath(path, QColor(0, 0, 0, 100));
    });
    // The overlap is neither a hole (odd-even) nor darker (painted twice).
    EXPECT_EQ(test::pixel(image, 8, 5).alpha(), test::pixel(image, 2, 5).alpha());
    // Pins the absolute value too, since two empty pixels would also compare equal. Painting the
    // overlap twice would give about 161.
    EXPECT_EQ(test::pixel(image, 8, 5).alpha(), 100);
}

TEST(ViewKitFonts, sizedInPixelsWithTheAskedWeight)
{
    ASSERT_TRUE(test::useBundledFont());
    struct Case {
        double size;
        FontWeight weight;
        int pixels;
        QFont::Weight qt;
    };
    // Fractional sizes round to whole pixels, 10.5 to 11, and 0.2 is raised to 1 because QFont
    // does not accept a pixel size of 0.
    const Case cases[] = {
        {11, FontWeight::semibold, 11, QFont::DemiBold},
        {9, FontWeight::bold, 9, QFont::Bold},
        {12, FontWeight::medium, 12, QFont::Medium},
        {10.5, FontWeight::regular, 11, QFont::Normal},
        {0.2, FontWeight::regular, 1, QFont::Normal},
    };
    for (const Case& c : cases) {
        const QFont f = font(c.size, c.weight);
        EXPECT_EQ(f.pixelSize(), c.pixels);
        EXPECT_EQ(f.weight(), c.qt);
        EXPECT_EQ(f.family(), QStringLiteral("DejaVu Sans"));
    }
}

TEST(ViewKitFonts, digitsOfMonospacedDigitFontsShareOneWidth)
{
    ASSERT_TRUE(test::useBundledFont());
    const QFont f = monospacedDigitsFont(9, FontWeight::bold);
    EXPECT_DOUBLE_EQ(textWidth(f, "1111"), textWidth(f, "8888"));
    // Guards the comparison above against passing with two zero widths.
    EXPECT_GT(textWidth(f, "1111"), 0.0);
}

TEST(ViewKitText, textStartsAtItsTopLeftCorner)
{
    ASSERT_TRUE(test::useBundledFont());
    const QImage image = test::paintedImage({40, 30}, 1, [](QPainter& p, QSizeF) {
        // The point is the top-left corner of the text, unlike QPainter::drawText with a point,
        // which takes the baseline.
        drawTextAt(p, {10, 10}, "H", font(20, FontWeight::bold), Qt::black);
    });
    bool leftOfStart = false, aboveTop = false, inside = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (!test::painted(image, x, y))
                continue;
            // The flags accumulate over the whole image, so one stray pixel left of or above the
            // start is enough to fail.
            leftOfStart |= x < 10;
            aboveTop |= y < 10;
            // Set by any painted pixel, wherever it lies. It proves only that something was drawn,
            // without which the two position checks would pass on an empty image.
            inside = true;
        }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(leftOfStart);
    EXPECT_FALSE(aboveTop);
}

} // namespace
} // namespace zorv::ui
