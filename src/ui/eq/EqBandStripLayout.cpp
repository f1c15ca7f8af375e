/*
 * Works out the rectangles of the strip's seven columns from the layout values and the measured
 * text sizes, without painting or keeping state. columns() walks the nodes from left to right and
 * has columnAt() build each column twice: once at height 0 to learn its natural height, then at
 * its final place. columnAt() asks paramsOf() which knobs a node has, sums their widths with the
 * gaps, and centres that row in the column.
 */
#include "ui/eq/EqBandStripLayout.h"

#include <algorithm>

namespace zorv {

namespace {

std::vector<EqBandParam> paramsOf(int64_t node)
{
    // This test has to come before the next one: the output node's number is negative too, and it
    // would otherwise get a frequency knob.
    if (node == EqKnobID::outputGainNode)
        return {EqBandParam::gain};
    if (node < 0)
        return {EqBandParam::freq};
    return {EqBandParam::freq, EqBandParam::gain, EqBandParam::q};
}

double widthOf(const std::function<double(EqBandParam)>& measure, EqBandParam param)
{
    // Calling an empty std::function throws, so a missing measure counts as width 0.
    return measure ? measure(param) : 0.0;
}

// One column's contents, laid out from its row's top-left corner.
EqStripColumn columnAt(int64_t node, QPointF rowTopLeftOfColumn, double columnWidth, const EqLayout& layout,
                       const EqBandStripMetrics& metrics)
{
    using L = EqBandStripLayout;
    EqStripColumn column;
    column.node = node;
    column.title = L::title(node);

    const bool hasPower = node != EqKnobID::outputGainNode;
    const double stackHeight = layout.knobSize + L::labelSpacing + metrics.labelHeight;
    double rowWidth = hasPower ? metrics.powerWidth : 0;
    double rowHeight = hasPower ? L::powerTopPadding + L::powerHeight : 0;
    const std::vector<EqBandParam> params = paramsOf(node);
    std::vector<double> stackWidths;
    for (const EqBandParam param : params) {
        stackWidths.push_back(std::max(layout.knobSize, widthOf(metrics.labelWidth, param)));
        // A gap is added only after something already in the row. With a power button 18 wide and
        // three stacks of 40 the row is 18 + 3 * (14 + 40) = 180; the output's single knob gets no
        // gap.
        rowWidth += (rowWidth > 0 ? L::rowSpacing : 0) + stackWidths.back();
    }
    rowHeight = std::max(rowHeight, stackHeight);

    const double top = rowTopLeftOfColumn.y();
    column.frame = QRectF(rowTopLeftOfColumn.x(), top - L::topPadding, columnWidth, L::topPadding + rowHeight);
    double x = rowTopLeftOfColumn.x() + (columnWidth - rowWidth) / 2;
    if (hasPower) {
        column.power = QRectF(x, top + L::powerTopPadding, metrics.powerWidth, L::powerHeight);
        x += metrics.powerWidth + L::rowSpacing;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const double w = stackWidths[i];
        const double labelWidth = widthOf(metrics.labelWidth, params[i]);
        EqStripKnob knob;
        knob.id = EqKnobID{node, params[i]};
        knob.frame = QRectF(x, top, w, stackHeight);
        // A label wider than the knob widens the stack, and the dial is centred in it: with a knob
        // of 40 and a label of 50 the dial starts 5 points in.
        knob.dial = QRectF(x + (w - layout.knobSize) / 2, top, layout.knobSize, layout.knobSize);
        knob.label = QRectF(x + (w - labelWidth) / 2, top + layout.knobSize + L::labelSpacing, labelWidth,
                            metrics.labelHeight);
        column.knobs.push_back(knob);
        x += w + L::rowSpacing;
    }
    // Bands carry the title over their gain knob, the others over their only knob.
    column.titleKnob = params.size() == 3 ? 1 : 0;
    // The index exists because paramsOf() returns at least one parameter for every node.
    const QRectF& carrier = column.knobs[column.titleKnob].frame;
    const double titleWidth = metrics.titleWidth ? metrics.titleWidth(column.title) : 0.0;
    column.titleRect = QRectF(carrier.center().x() - titleWidth / 2, carrier.top() - L::titleRise, titleWidth,
                              metrics.titleHeight);
    return column;
}

} // namespace

std::vector<EqStripColumn> EqBandStripLayout::columns(const EqLayout& layout, double stripWidth,
                                                      const EqBandStripMetrics& metrics)
{
    const double bandWidth = layout.bandColumnWidth(stripWidth);
    // Columns narrower in sum than the panel never happen; wider ones (a
    // panel under three side columns) overflow both edges evenly.
    const double total = 3 * layout.sideColumnWidth + 4 * bandWidth;
    double x = (stripWidth - total) / 2;
    std::vector<EqStripColumn> result;
    for (const int64_t node : columnNodes) {
        const double width = node >= 0 ? bandWidth : layout.sideColumnWidth;
        // Every column is centred vertically by its own natural height.
        EqStripColumn probe = columnAt(node, QPointF(x, 0), width, layout, metrics);
        // With a row height of 100 and a frame of 80 the frame's top is 10. columnAt() wants the
        // top of the knobs instead, so topPadding is added to give 36, and taken off again there.
        const double top = (layout.bandRowHeight - probe.frame.height()) / 2;
        result.push_back(columnAt(node, QPointF(x, top + topPadding), width, layout, metrics));
        x += width;
    }
    return result;
}

QString EqBandStripLayout::title(int64_t node)
{
    switch (node) {
    case EqKnobID::lowCutNode: return QStringLiteral("low cut");
    case EqKnobID::highCutNode: return QStringLiteral("high cut");
    case EqKnobID::outputGainNode: return QStringLiteral("output");
    default: break;
    }
    // The cuts and the output have returned above, so among the bands 0 is the low shelf, 1 and 2
    // are peaks and 3 is the high shelf.
    if (node <= 0)
        return QStringLiteral("low shelf");
    if (node >= 3)
        return QStringLiteral("high shelf");
    return QStringLiteral("peak");
}

QString EqBandStripLayout::label(EqBandParam param)
{
    switch (param) {
    case EqBandParam::freq: return QStringLiteral("freq.");
    case EqBandParam::gain: return QStringLiteral("gain");
    case EqBandParam::q: return QStringLiteral("Q");
    }
    return {};
}

} // namespace zorv
