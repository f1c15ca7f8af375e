/*
 * Draws the editor's icons as vector paths in whatever colour the caller passes. Symbols are
 * described in a unit box with y pointing down, as a stroked path, a filled path or both, then
 * scaled to a square that follows the font size. The loop icon works differently: its line and
 * arrow head are laid out in final points, built once and drawn unscaled. Both kinds are centred
 * in the caller's rectangle and restore the painter afterwards.
 */
#include "ui/buttons/EditorIcons.h"

#include "ui/kit/ViewKit.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace zorv::ui {

namespace {

// A rounded corner of radius r at `corner`, coming from the current point and
// leaving towards `next`: a straight line to where the arc begins, then the
// arc tangent to both lines.
void roundedCorner(QPainterPath& path, QPointF corner, QPointF next, double r)
{
    const QPointF from = path.currentPosition();
    // Divides by the length, so neither the current point nor next may coincide with the corner.
    auto unit = [](QPointF v) { return v / std::hypot(v.x(), v.y()); };
    const QPointF in = unit(from - corner);
    const QPointF out = unit(next - corner);
    // From (8, 8) with the corner at (13.4, 8), next at (13.4, 0.6) and r 2.5, the line ends at
    // (10.9, 8) and the curve at (13.4, 5.5). The corner is the curve's control point, which makes
    // it tangent to both sides. Each side must be long enough for the radii at its ends.
    path.lineTo(corner + in * r);
    path.quadTo(corner, corner + out * r);
}

QPainterPath buildLoop()
{
    QPainterPath loop;
    const double r = 2.5;
    // The line starts on the bottom edge, runs up the right side, along the top and down the left,
    // and ends at (5, 8). That leaves the bottom open between x 5 and 8, where the arrow head
    // sits.
    loop.moveTo(8, 8);
    roundedCorner(loop, {13.4, 8}, {13.4, 0.6}, r);
    roundedCorner(loop, {13.4, 0.6}, {0.6, 0.6}, r);
    roundedCorner(loop, {0.6, 0.6}, {0.6, 8}, r);
    roundedCorner(loop, {0.6, 8}, {13.4, 8}, r);
    loop.lineTo(5, 8);
    return loop;
}

QPainterPath buildHead()
{
    QPainterPath head = windingPath();
    // A triangle with its tip at the left, centred on the line's bottom edge at y 8. It reaches
    // from x 4.6 to 8.6 and so bridges the gap in the line.
    head.moveTo(4.6, 8);
    head.lineTo(8.6, 5.3);
    head.lineTo(8.6, 10.7);
    head.closeSubpath();
    return head;
}

// Glyphs are drawn in a unit box 0 ... 1 and scaled into place.
struct Glyph {
    QPainterPath stroke;
    QPainterPath fill = windingPath();
    // In units of the box, like the coordinates, so it grows with the symbol: 0.12 on a square of
    // 10 points is 1.2 points.
    double lineWidth = 0.12;
};

void arrowHead(QPainterPath& path, QPointF tip, QPointF direction)
{
    // The direction must have length 1, as it sets the head's size. For a tip at (0.1, 0.35) and
    // direction (-1, 0), the two barbs start at (0.32, 0.17) and (0.32, 0.53). They are drawn as
    // one line through the tip, so they join there.
    const QPointF side(-direction.y(), direction.x());
    path.moveTo(tip - direction * 0.22 + side * 0.18);
    path.lineTo(tip);
    path.lineTo(tip - direction * 0.22 - side * 0.18);
}

void magnifier(Glyph& g, int sign)
{
    g.stroke.addEllipse(QPointF(0.42, 0.42), 0.32, 0.32);
    g.stroke.moveTo(0.66, 0.66);
    g.stroke.lineTo(0.95, 0.95);
    // Both signs need the horizontal bar; only a positive one adds the vertical bar that makes a
    // plus. Zero leaves the lens empty.
    if (sign != 0) {
        g.stroke.moveTo(0.27, 0.42);
        g.stroke.lineTo(0.57, 0.42);
    }
    if (sign > 0) {
        g.stroke.moveTo(0.42, 0.27);
        g.stroke.lineTo(0.42, 0.57);
    }
}

Glyph glyphOf(EditorIcons::Symbol symbol)
{
    using S = EditorIcons::Symbol;
    Glyph g;
    switch (symbol) {
    case S::play:
        g.fill.moveTo(0.15, 0.05);
        g.fill.lineTo(0.95, 0.5);
        g.fill.lineTo(0.15, 0.95);
        g.fill.closeSubpath();
        break;
    case S::stop:
        g.fill.addRoundedRect(QRectF(0.1, 0.1, 0.8, 0.8), 0.1, 0.1);
        break;
    case S::undo:
    case S::redo: {
        // Redo is undo mirrored about x 0.5: the tip moves from 0.1 to 0.9 and dir reverses the
        // offsets.
        const bool back = symbol == S::undo;
        const double x0 = back ? 0.1 : 0.9;
        const double dir = back ? 1.0 : -1.0;
        g.stroke.moveTo(x0 + dir * 0.05, 0.35);
        g.stroke.lineTo(0.5, 0.35);
        // Angle 90 is the top of the circle. Undo sweeps clockwise by 180 down the right side,
        // from (0.55, 0.35) to (0.55, 0.85). Redo shifts the box by -0.1 and sweeps the other way,
        // from (0.45, 0.35) to (0.45, 0.85).
        g.stroke.arcTo(QRectF(0.3, 0.35, 0.5, 0.5).translated(back ? 0 : -0.1, 0), 90, back ? -180 : 180);
        g.stroke.lineTo(back ? 0.35 : 0.65, 0.85);
        arrowHead(g.stroke, {x0, 0.35}, {-dir, 0});
        break;
    }
    case S::cut:
        g.stroke.addEllipse(QPointF(0.25, 0.78), 0.14, 0.14);
        g.stroke.addEllipse(QPointF(0.75, 0.78), 0.14, 0.14);
        g.stroke.moveTo(0.34, 0.66);
        g.stroke.lineTo(0.8, 0.05);
        g.stroke.moveTo(0.66, 0.66);
        g.stroke.lineTo(0.2, 0.05);
        break;
    case S::copy:
        g.stroke.addRoundedRect(QRectF(0.1, 0.25, 0.55, 0.7), 0.08, 0.08);
        g.stroke.moveTo(0.35, 0.1);
        g.stroke.lineTo(0.9, 0.1);
        g.stroke.lineTo(0.9, 0.75);
        break;
    case S::paste:
        g.stroke.addRoundedRect(QRectF(0.15, 0.12, 0.7, 0.83), 0.08, 0.08);
        // The clip is filled while the board is only outlined, so this symbol uses both paths.
        g.fill.addRoundedRect(QRectF(0.33, 0.04, 0.34, 0.16), 0.05, 0.05);
        break;
    case S::zoomIn:
        magnifier(g, +1);
        break;
    case S::zoomOut:
        magnifier(g, -1);
        break;
    case S::magnifier:
        magnifier(g, 0);
        break;
    case S::stepper:
        g.stroke.moveTo(0.25, 0.38);
        g.stroke.lineTo(0.5, 0.12);
        g.stroke.lineTo(0.75, 0.38);
        g.stroke.moveTo(0.25, 0.62);
        g.stroke.lineTo(0.5, 0.88);
        g.stroke.lineTo(0.75, 0.62);
        g.lineWidth = 0.14;
        break;
    case S::reveal:
    case S::clear: {
        // A filled disc with the mark cut out of it.
        QPainterPath disc;
        disc.addEllipse(QPointF(0.5, 0.5), 0.47, 0.47);
        QPainterPath mark;
        QPainterPathStroker stroker;
        stroker.setWidth(0.12);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        QPainterPath line;
        if (symbol == S::clear) {
            line.moveTo(0.33, 0.33);
            line.lineTo(0.67, 0.67);
            line.moveTo(0.67, 0.33);
            line.lineTo(0.33, 0.67);
        } else {
            line.moveTo(0.25, 0.5);
            line.lineTo(0.72, 0.5);
            arrowHead(line, {0.75, 0.5}, {1, 0});
        }
        // Subtraction works on areas, so the line is first widened into an outline 0.12 thick. The
        // cut is a real hole that shows the background, and the icon needs only one colour.
        mark = stroker.createStroke(line);
        g.fill = disc.subtracted(mark);
        break;
    }
    case S::back:
        g.stroke.moveTo(0.65, 0.1);
        g.stroke.lineTo(0.3, 0.5);
        g.stroke.lineTo(0.65, 0.9);
        g.lineWidth = 0.14;
        break;
    case S::power:
        g.stroke.arcMoveTo(QRectF(0.12, 0.14, 0.76, 0.76), 60);
        g.stroke.arcTo(QRectF(0.12, 0.14, 0.76, 0.76), 60, 300);
        g.stroke.moveTo(0.5, 0.05);
        g.stroke.lineTo(0.5, 0.5);
        break;
    case S::waveform: {
        // Six bars 0.16 apart run from x 0.1 to 0.9, each centred on y 0.5, so the height 0.8
        // spans 0.1 to 0.9. The loop's bound has to match the number of heights.
        const double heights[] = {0.2, 0.5, 0.8, 0.45, 0.65, 0.3};
        for (int i = 0; i < 6; ++i) {
            const double x = 0.1 + i * 0.16;
            g.stroke.moveTo(x, 0.5 - heights[i] / 2);
            g.stroke.lineTo(x, 0.5 + heights[i] / 2);
        }
        break;
    }
    case S::checked: {
        QPainterPath box;
        box.addRoundedRect(QRectF(0.05, 0.05, 0.9, 0.9), 0.18, 0.18);
        QPainterPath tick;
        tick.moveTo(0.27, 0.52);
        tick.lineTo(0.44, 0.7);
        tick.lineTo(0.74, 0.3);
        QPainterPathStroker stroker;
        stroker.setWidth(0.13);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The tick is widened to 0.13 and cut out of the filled box, as with the disc above.
        g.fill = box.subtracted(stroker.createStroke(tick));
        break;
    }
    }
    return g;
}

} // namespace

QSizeF EditorIcons::symbolSize(Symbol, double pixelSize)
{
    // About the height of the font's capitals, square.
    const double side = std::max(1.0, pixelSize * 0.9);
    return {side, side};
}

void EditorIcons::paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, double pixelSize,
                              const QColor& color)
{
    const QSizeF size = symbolSize(symbol, pixelSize);
    // Centred by the symbol's own size; a smaller rectangle does not shrink it, and it sticks out
    // evenly on opposite sides.
    const QRectF box(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                     size.height());
    const Glyph glyph = glyphOf(symbol);
    painter.save();
    prepareCanvas(painter);
    painter.translate(box.topLeft());
    // The scale applies to the pen as well, which is why line widths are given in box units.
    painter.scale(box.width(), box.height());
    // Many symbols use just one of the two paths; the empty one is skipped. Where both exist, the
    // stroke lies over the fill.
    if (!glyph.fill.isEmpty())
        painter.fillPath(glyph.fill, color);
    if (!glyph.stroke.isEmpty())
        painter.strokePath(glyph.stroke, roundPen(color, glyph.lineWidth));
    painter.restore();
}

const QPainterPath& EditorIcons::loopPath()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and repaints do not build the path again.
    static const QPainterPath path = buildLoop();
    return path;
}

const QPainterPath& EditorIcons::loopHeadPath()
{
    static const QPainterPath path = buildHead();
    return path;
}

void EditorIcons::paintLoopIcon(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    prepareCanvas(painter);
    // The icon is only moved, never scaled, so the line width of 1.2 below is in the same units as
    // the path.
    painter.translate(rect.center().x() - loopIconSize.width() / 2, rect.center().y() - loopIconSize.height() / 2);
    QPen line = pen(color, 1.2);
    line.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(loopPath(), line);
    painter.fillPath(loopHeadPath(), color);
    painter.restore();
}

} // namespace zorv::ui
