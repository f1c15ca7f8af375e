/*
 * Turns one Qt wheel event into a WheelDelta, using the pixel deltas when either axis has one and
 * the angle deltas otherwise.
 */
#include "ui/pointer/WheelDelta.h"

#include <QWheelEvent>

namespace zorv::ui {

WheelDelta WheelDelta::from(const QWheelEvent& event)
{
    WheelDelta delta;
    const QPoint pixels = event.pixelDelta();
    delta.precise = !pixels.isNull();
    if (delta.precise) {
        delta.dx = pixels.x();
        delta.dy = pixels.y();
    } else {
        // The divisor is a double, so 60 units give 0.5 line.
        delta.dx = event.angleDelta().x() / angleUnitsPerLine;
        delta.dy = event.angleDelta().y() / angleUnitsPerLine;
    }
    delta.began = event.phase() == Qt::ScrollBegin;
    delta.inGesture = event.phase() != Qt::NoScrollPhase;
    return delta;
}

} // namespace zorv::ui
