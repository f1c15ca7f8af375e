#include "ui/eq/EqWheelProbe.h"

#include "ui/pointer/WheelDelta.h"

#include <QApplication>
#include <QWheelEvent>

namespace zorv {

EqWheelProbe::EqWheelProbe(QWidget* area) : QObject(area), area_(area)
{
    qApp->installEventFilter(this);
}

EqWheelProbe::~EqWheelProbe()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EqWheelProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !area_ || !area_->isVisible())
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != area_->window())
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPointF point = area_->mapFromGlobal(wheel->globalPosition());
    if (!QRectF(area_->rect()).contains(point))
        return false;
    const ui::WheelDelta delta = ui::WheelDelta::from(*wheel);
    const bool shift = wheel->modifiers().testFlag(Qt::ShiftModifier);
    // Some systems report a wheel turned with Shift held as horizontal
    // movement; it is still the vertical turn the user made.
    const double deltaY = delta.dy == 0 && shift ? delta.dx : delta.dy;
    if (onWheel)
        onWheel(point, deltaY, shift);
    return true;
}

} // namespace zorv
