/*
 * Paints the whole response graph in one pass, from the scene's settings and the functions that
 * compute its geometry and curves. paintEqGraph() makes the grid and the sample positions once and
 * hands them to the helpers, so the layers share the same coordinates. The helpers paint from back
 * to front: grid lines, analyser washes, curves, handles, ruler, readout. Their order matters, as
 * a later layer covers the earlier ones where they overlap.
 */
#include "ui/eq/EqGraphPainter.h"

#include "ui/eq/EqGraphCurves.h"
#include "ui/eq/EqGraphGeometry.h"
#include "ui/eq/EqGraphReadout.h"
#include "ui/eq/EqTheme.h"
#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <vector>

namespace zorv {

namespace {

using EqGraphCurves::Polyline;
namespace geo = EqGraphGeometry;

QPainterPath openPath(const Polyline& points)
{
    QPainterPath path = ui::windingPath();
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

QPainterPath closedPath(const Polyline& points)
{
    QPainterPath path = openPath(points);
    path.closeSubpath();
    return path;
}

void paintGridLines(QPainter& painter, const EqGrid& grid, const EqTheme& theme)
{
    const double w = grid.width;
    const double h = grid.height;
    // Lines are collected by colour into three paths and stroked faint, labelled, zero, so the 0
    // dB line lies on top where they cross.
    QPainterPath faint;
    for (double hz : EqGrid::minorHz()) {
        const double x = geo::crispLine(geo::xForHz(grid, hz));
        faint.moveTo(x, 0);
        faint.lineTo(x, h);
    }
    for (double db : grid.dbLines()) {
        const double y = geo::crispLine(grid.yForDb(db));
        faint.moveTo(0, y);
        faint.lineTo(w, y);
    }
    QPainterPath labelled;
    for (double hz : EqGrid::labeledHz) {
        const double x = geo::crispLine(geo::xForHz(grid, hz));
        labelled.moveTo(x, 0);
        labelled.lineTo(x, h);
    }
    QPainterPath zero;
    const double zeroY = geo::crispLine(grid.yForDb(0));
    zero.moveTo(0, zeroY);
    zero.lineTo(w, zeroY);

    painter.strokePath(faint, ui::pen(ui::withOpacity(theme.graphGrid, 0.5)));
    painter.strokePath(labelled, ui::pen(theme.graphGrid));
    painter.strokePath(zero, ui::pen(theme.zeroLine));

    const QFont labelFont = ui::monospacedDigitsFont(8.5, ui::FontWeight::medium);
    // The last labelled frequency gets its line but no text. Writing i + 1 on the left avoids the
    // wrap-around that size() - 1 has for an empty list.
    for (std::size_t i = 0; i + 1 < EqGrid::labeledHz.size(); ++i) {
        const double hz = EqGrid::labeledHz[i];
        ui::drawTextAt(painter, QPointF(geo::xForHz(grid, hz) + 3, h - 13), QString::fromStdString(EqGrid::label(hz)),
                       labelFont, theme.graphText);
    }
}

void paintWashes(QPainter& painter, const EqGrid& grid, const EqGraphScene& scene, const std::vector<double>& xs,
                 const EqTheme& theme)
{
    if (!scene.analyzer)
        return;
    const auto wash = [&](EqAnalyzer::Point point, const QColor& color) {
        // A spectrum without data yields no area and is left out.
        if (std::optional<Polyline> area = EqGraphCurves::wash(*scene.analyzer, point, grid, xs, scene.sampleRate))
            painter.fillPath(closedPath(*area), color);
    };
    wash(EqAnalyzer::Point::input, theme.analyzerIn);
    wash(EqAnalyzer::Point::output, theme.analyzerOut);
}

void paintCurves(QPainter& painter, const EqGrid& grid, const EqGraphScene& scene, const std::vector<double>& xs,
                 const EqTheme& theme)
{
    const QPen single = ui::pen(theme.bandCurve);
    for (const Polyline& curve : EqGraphCurves::singleCurves(grid, scene.settings, scene.sampleRate, xs))
        painter.strokePath(openPath(curve), single);

    const Polyline summed = EqGraphCurves::summedCurve(grid, scene.settings, scene.sampleRate, xs);
    // The sum is computed once for fill and outline. The fill goes over the single curves, the
    // outline over both.
    painter.fillPath(closedPath(EqGraphCurves::summedArea(grid, summed)), theme.curveFill);
    QPen summedPen = ui::pen(theme.curve);
    // A round join keeps sharp bends from growing the spikes of a mitred one.
    summedPen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(openPath(summed), summedPen);
}

void paintHandles(QPainter& painter, const EqGrid& grid, const EqGraphScene& scene, const EqTheme& theme)
{
    // A disc 9 points across with a 1-point border inside its edge: the fill
    // and the ring are drawn side by side, so a dimmed handle stays even.
    constexpr double outer = 4.5;
    constexpr double inner = 3.5;
    const QFont numberFont = ui::monospacedDigitsFont(8, ui::FontWeight::bold);
    for (int64_t node : geo::graphNodes) {
        const bool on = geo::nodeIsOn(scene.settings, node);
        const QPointF centre = geo::handlePoint(grid, scene.settings, node);
        // Being active outranks being on or off, so a handle that is off still shows the active
        // colour, only dimmed.
        const QColor fill = scene.activeNode == node ? theme.nodeActive : on ? theme.node : theme.nodeOff;
        painter.save();
        // The opacity covers ring, disc and number alike; save() and restore() keep it from the
        // next handle.
        painter.setOpacity(on ? 1.0 : 0.55);
        QPainterPath ring = ui::windingPath();
        ring.addEllipse(centre, outer, outer);
        QPainterPath disc;
        disc.addEllipse(centre, inner, inner);
        painter.fillPath(ring.subtracted(disc), theme.graphBg);
        painter.fillPath(disc, fill);
        ui::drawTextCentred(painter, QRectF(centre.x() - 10, centre.y() - 11 - 5, 20, 10), geo::handleNumber(node),
                            numberFont, theme.graphText);
        painter.restore();
    }
}

void paintRuler(QPainter& painter, const EqGrid& grid, double rulerWidth, const EqTheme& theme)
{
    const double left = grid.width;
    // The curves run up to 2 points past the graph's right edge, because their samples do; this
    // fill covers those ends, so the ruler has to be painted after them.
    painter.fillRect(QRectF(left, 0, rulerWidth, grid.height), theme.graphBg);
    ui::drawTextAt(painter, QPointF(left + 4, 3), QStringLiteral("dB"), ui::font(8, ui::FontWeight::semibold),
                   theme.graphText);
    const QFont valueFont = ui::monospacedDigitsFont(8.5, ui::FontWeight::medium);
    const QFontMetricsF metrics(valueFont);
    for (const geo::RulerMark& mark : geo::rulerMarks(grid)) {
        // Centred vertically in a frame 10 points high on the line.
        const double frameTop = grid.yForDb(mark.db) - 5;
        // Text higher than the frame sticks out evenly: at a height of 12 it starts 1 point above
        // the frame.
        const double top = frameTop + (10 - metrics.height()) / 2;
        ui::drawTextAt(painter, QPointF(left + 4, top), mark.text, valueFont, theme.graphText);
    }
}

void paintReadout(QPainter& painter, const EqGrid& grid, const EqGraphScene& scene, const EqTheme& theme)
{
    const std::optional<int64_t> node = EqGraphReadout::shownNode(scene.activeNode, scene.hoverKnob);
    if (!node)
        return;
    const QString text = EqGraphReadout::text(scene.settings, *node);
    const QFont readoutFont = ui::monospacedDigitsFont(10, ui::FontWeight::medium);
    const QFontMetricsF metrics(readoutFont);
    // The text ends 8 points from the right edge of the graph and 18 above the bottom, which keeps
    // it over the frequency labels placed 13 above the bottom.
    const QPointF topLeft(grid.width - 8 - metrics.horizontalAdvance(text), grid.height - 18 - metrics.height());
    ui::drawTextAt(painter, topLeft, text, readoutFont, theme.infoText);
}

} // namespace

void paintEqGraph(QPainter& painter, QSizeF size, const EqGraphScene& scene, const EqTheme& theme, double rulerWidth)
{
    const EqGrid grid = geo::grid(size.width(), size.height(), scene.dbRange, rulerWidth);
    const std::vector<double> xs = geo::samplePositions(grid);

    painter.save();
    ui::prepareCanvas(painter);
    // Curves beyond the dB range get y values outside the graph, which the clip cuts off;
    // restore() at the end lifts it again.
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.fillRect(QRectF(QPointF(0, 0), size), theme.graphBg);
    paintGridLines(painter, grid, theme);
    paintWashes(painter, grid, scene, xs, theme);
    paintCurves(painter, grid, scene, xs, theme);
    paintHandles(painter, grid, scene, theme);
    paintRuler(painter, grid, rulerWidth, theme);
    paintReadout(painter, grid, scene, theme);
    painter.restore();
}

} // namespace zorv
