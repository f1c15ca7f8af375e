#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace zorv {

// Watches every scroll event of the application and takes those that happen
// over `area` (the pointer inside its rectangle, in its window): they are
// reported in the area's coordinates and used up, so no widget in the area
// scrolls. Events in other windows, or outside the area, pass untouched.
// The probe takes no clicks, drags or hovering: it is no widget.
class EqWheelProbe : public QObject {
public:
    // The point in the area's coordinates, the vertical delta as the device
    // reports it (points for a trackpad, lines for a notched wheel) and
    // whether Shift is held.
    using OnWheel = std::function<void(QPointF point, double deltaY, bool shift)>;

    explicit EqWheelProbe(QWidget* area);
    ~EqWheelProbe() override;

    OnWheel onWheel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> area_;
};

} // namespace zorv
