/*
 * Maps a knob's position to the angle and the shapes it is drawn with, and a vertical drag back to
 * a position. Both directions pass through limited, so the drawing and the drag agree on the same
 * range.
 */
#include "ui/eq/EqKnob.h"

#include "ui/kit/ViewKit.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zorv {

double EqKnob::limited(double position)
{
    // Written as a negated test because every comparison with a NaN is false: `position <= 0`
    // would let one through.
    if (!(position > 0))
        return 0;
    return std::min(position, 1.0);
}

double EqKnob::angleDegrees(double position)
{
    // Position 0 gives -140 degrees, 0.5 gives 0 and 1 gives 140.
    return -sweepDegrees / 2 + sweepDegrees * limited(position);
}

bool EqKnob::takesInputAt(const QRectF& square, QPointF point) const
{
    const QPointF d = point - square.center();
    const double radius = reach * size / 2;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void EqKnob::paint(QPainter& painter, const QRectF& square, double position) const
{
    painter.save();
    ui::prepareCanvas(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(square);
    // The ring lies inside the disc's edge.
    const double half = ringWidth / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ui::pen(ring, ringWidth));
    painter.drawEllipse(square.adjusted(half, half, -half, -half));

    painter.translate(square.center());
    painter.rotate(angleDegrees(position));
    const double length = pointerLength * size;
    // 0.36 is 0.5 less half of pointerLength, so the two must change together. At size 24 the
    // pointer is 6.72 long and centred 5.14 up, so its outer end is 8.5 from the centre, 3.5
    // inside the rim at 12.
    const double offset = 0.36 * size - pointerInset; // centre of the pointer above the knob's centre
    QPainterPath pointer;
    pointer.addRoundedRect(QRectF(-pointerWidth / 2, -offset - length / 2, pointerWidth, length), pointerRadius,
                           pointerRadius);
    painter.setPen(Qt::NoPen);
    painter.fillPath(pointer, dial);
    painter.restore();
}

EqKnobDrag::EqKnobDrag(double startPosition) : position_(EqKnob::limited(startPosition)) {}

double EqKnobDrag::change(double translationY, bool shift)
{
    const double divisor = shift ? fineTravel : travel;
    // From 0.5, moving up 24 points gives 0.6, or 0.5125 with Shift.
    const double next = position_ - (translationY - lastHeight_) / divisor;
    lastHeight_ = translationY;
    position_ = EqKnob::limited(next);
    return position_;
}

} // namespace zorv
