/*
 * Builds a two-headed arrow as a path fitted to a rectangle and strokes it on a rounded badge,
 * leaving the painter's state as it was.
 */
#include "ui/playhead/ResizeArrow.h"

#include "ui/kit/ViewKit.h"

#include <QPainter>

namespace zorv::ui {

QPainterPath ResizeArrow::path(const QRectF& r)
{
    const double m = r.center().y();
    // In a 22 by 12 badge the arrow gets 14 by 5, so h is 2.5: each head reaches 2.5 in from its
    // tip and 2.5 up and down.
    const double h = r.height() * 0.5;
    QPainterPath arrow;
    arrow.moveTo(r.left(), m);
    arrow.lineTo(r.right(), m);
    arrow.moveTo(r.left() + h, m - h);
    arrow.lineTo(r.left(), m);
    arrow.lineTo(r.left() + h, m + h);
    arrow.moveTo(r.right() - h, m - h);
    arrow.lineTo(r.right(), m);
    arrow.lineTo(r.right() - h, m + h);
    return arrow;
}

void ResizeArrow::paintBadge(QPainter& painter, const QRectF& frame, const QColor& background)
{
    painter.save();
    prepareCanvas(painter);
    QPainterPath shape;
    shape.addRoundedRect(frame, 3, 3);
    painter.fillPath(shape, background);
    painter.strokePath(path(frame.adjusted(4, 3.5, -4, -3.5)), roundPen(Qt::white, 1.1));
    painter.restore();
}

} // namespace zorv::ui
