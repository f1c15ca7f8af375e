/*
 * Works out by hand where the strip's columns, knobs, labels, titles and power buttons must lie,
 * and compares the layout with that. The tests share one set of invented text sizes, so no font
 * has a say in the expected rectangles. One test walks the columns from left to right, one
 * measures a band column in detail, one takes a strip too narrow for its contents, and the last
 * pins the texts. Columns are reached by position, while nodes have ids: 0 to 3 for the bands,
 * negative for the cuts and the output.
 */
#include "ui/eq/EqBandStripLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorv {
namespace {

// Fixed text sizes, so the arithmetic is the layout's alone.
EqBandStripMetrics metrics()
{
    EqBandStripMetrics m;
    m.labelHeight = 10;
    // Both widths stay below the 24 points of a knob, so a label does not widen its cell; a 16
    // point label then starts (24 - 16) / 2 = 4 points in.
    m.labelWidth = [](EqBandParam param) { return param == EqBandParam::freq ? 20.0 : 16.0; };
    m.titleHeight = 11;
    // Four points a character: the nine characters of "low shelf" make 36.
    m.titleWidth = [](const QString& title) { return 4.0 * title.size(); };
    m.powerWidth = 18;
    return m;
}

TEST(EqBandStripLayoutTest, SevenColumnsWithTheirTitlesPowerButtonsAndKnobs)
{
    const EqLayout layout;
    const auto columns = EqBandStripLayout::columns(layout, 980, metrics());
    struct Expected {
        int64_t node;
        const char* title;
        bool power;
        std::vector<EqBandParam> params;
        double width;
    };
    using P = EqBandParam;
    // The cuts and the output take 3 × 84 = 252 points; the four bands share the other 728, which
    // is 182 each.
    const double band = (980 - 252) / 4.0;
    const Expected expected[] = {
        {-1, "low cut", true, {P::freq}, 84},
        {0, "low shelf", true, {P::freq, P::gain, P::q}, band},
        {1, "peak", true, {P::freq, P::gain, P::q}, band},
        {2, "peak", true, {P::freq, P::gain, P::q}, band},
        {3, "high shelf", true, {P::freq, P::gain, P::q}, band},
        {-2, "high cut", true, {P::freq}, 84},
        {-3, "output", false, {P::gain}, 84},
    };
    // Asserted, not expected: the loop indexes both lists by the same counter.
    ASSERT_EQ(columns.size(), std::size(expected));
    // Running left edge: each column has to start exactly where the one before it ended.
    double x = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const EqStripColumn& column = columns[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.title);
        EXPECT_EQ(column.node, e.node);
        EXPECT_EQ(column.title, QString::fromUtf8(e.title));
        EXPECT_EQ(column.power.has_value(), e.power);
        ASSERT_EQ(column.knobs.size(), e.params.size());
        for (std::size_t k = 0; k < e.params.size(); ++k)
            EXPECT_EQ(column.knobs[k].id, (EqKnobID{e.node, e.params[k]}));
        // Side by side, no spacing, across the whole strip.
        EXPECT_DOUBLE_EQ(column.frame.left(), x);
        EXPECT_DOUBLE_EQ(column.frame.width(), e.width);
        x += e.width;
    }
    EXPECT_DOUBLE_EQ(x, 980);
}

TEST(EqBandStripLayoutTest, BandColumnRowIsCentredWithTheTitleOverTheGainKnob)
{
    const EqLayout layout;
    const auto columns = EqBandStripLayout::columns(layout, 980, metrics());
    const EqStripColumn& band = columns[1];
    // Power 18, knobs 24 (labels are narrower), 14 between: 18 + 3 × 24 + 3 × 14 = 132.
    const double rowLeft = band.frame.left() + (band.frame.width() - 132) / 2;
    // Natural height: 26 above, knob 24, 3, label 10 = 63; centred in 74.
    const double rowTop = (74 - 63) / 2.0 + 26;
    ASSERT_TRUE(band.power);
    // The 18 point button is centred on the 24 point dial beside it, hence 3 points down.
    EXPECT_EQ(*band.power, QRectF(rowLeft, rowTop + 3, 18, 18));
    // The first knob starts after the button and one gap, 18 + 14 = 32; the next ones follow every
    // 24 + 14 = 38, at 70 and 108. A frame is dial, gap and label: 24 + 3 + 10 = 37.
    EXPECT_EQ(band.knobs[0].frame, QRectF(rowLeft + 32, rowTop, 24, 37));
    EXPECT_EQ(band.knobs[1].dial, QRectF(rowLeft + 70, rowTop, 24, 24));
    EXPECT_EQ(band.knobs[2].label, QRectF(rowLeft + 108 + 4, rowTop + 27, 16, 10));
    // "low shelf": 36 wide, centred over the gain knob, 15 points above its top.
    EXPECT_EQ(band.titleKnob, 1u);
    EXPECT_EQ(band.titleRect, QRectF(rowLeft + 70 + 12 - 18, rowTop - 15, 36, 11));
    // The output column: just its knob, centred.
    const EqStripColumn& output = columns[6];
    // Without a power button the row is a single knob: (84 - 24) / 2 = 30.
    EXPECT_EQ(output.knobs[0].frame, QRectF(output.frame.left() + 30, rowTop, 24, 37));
}

TEST(EqBandStripLayoutTest, NarrowPanelGivesBandColumnsAQuarterPointAndOverflowsEvenly)
{
    const EqLayout layout;
    const auto columns = EqBandStripLayout::columns(layout, 200, metrics());
    // 200 - 252 is negative, so the bands fall back to their smallest width instead of a quarter
    // of the remainder.
    EXPECT_DOUBLE_EQ(columns[1].frame.width(), 0.25);
    // 253 points in a 200 point strip: 26.5 stick out on either side, from -26.5 to 226.5.
    const double total = 3 * 84 + 1;
    EXPECT_DOUBLE_EQ(columns.front().frame.left(), (200 - total) / 2);
    EXPECT_DOUBLE_EQ(columns.back().frame.right(), 200 - (200 - total) / 2);
}

TEST(EqBandStripLayoutTest, TitlesAndLabels)
{
    EXPECT_EQ(EqBandStripLayout::title(-1), "low cut");
    EXPECT_EQ(EqBandStripLayout::title(-2), "high cut");
    EXPECT_EQ(EqBandStripLayout::title(-3), "output");
    EXPECT_EQ(EqBandStripLayout::title(0), "low shelf");
    EXPECT_EQ(EqBandStripLayout::title(1), "peak");
    EXPECT_EQ(EqBandStripLayout::title(2), "peak");
    EXPECT_EQ(EqBandStripLayout::title(3), "high shelf");
    EXPECT_EQ(EqBandStripLayout::label(EqBandParam::freq), "freq.");
    EXPECT_EQ(EqBandStripLayout::label(EqBandParam::gain), "gain");
    EXPECT_EQ(EqBandStripLayout::label(EqBandParam::q), "Q");
}

} // namespace
} // namespace zorv
