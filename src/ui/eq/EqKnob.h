#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace zorv {

// The band strip's rotary knob: a disc with a ring at its edge and a pointer
// that sweeps 280 degrees, from lower left (position 0) over the top (0.5)
// to lower right (1). It shows no value text.
struct EqKnob {
    double size = 24;
    QColor body;
    QColor dial;
    QColor ring;

    static constexpr double sweepDegrees = 280;
    static constexpr double ringWidth = 2;
    static constexpr double pointerWidth = 1.6;
    static constexpr double pointerRadius = 0.8;
    // The pointer's length as a share of the size, and how far inside the
    // rim its outer end stays.
    static constexpr double pointerLength = 0.28;
    static constexpr double pointerInset = 3.5;
    // The circle that takes pointer input, as a share of the size: larger
    // than the drawn knob, so a small knob is easy to grab.
    static constexpr double reach = 1.5;

    // A position held to 0 ... 1; anything not above 0 (a NaN too) is 0.
    static double limited(double position);
    // The pointer's angle in degrees, clockwise from straight up.
    static double angleDegrees(double position);
    // Whether `point` lies in the input circle of a knob drawn in `square`.
    bool takesInputAt(const QRectF& square, QPointF point) const;

    // Draws the knob at `position` into `square` (size × size).
    void paint(QPainter& painter, const QRectF& square, double position) const;
};

// The vertical drag of a knob. Each event moves the position by the vertical
// movement since the previous event, so holding or releasing Shift in the
// middle of a drag changes the rate from then on without a jump, and a drag
// pushed past an end moves back at once when it turns.
class EqKnobDrag {
public:
    // Points of vertical movement that cross the whole range, and with Shift.
    static constexpr double travel = 240;
    static constexpr double fineTravel = 1920;

    // A drag that starts from the knob's position (limited to 0 ... 1).
    explicit EqKnobDrag(double startPosition);

    // The position after an event whose drag has moved `translationY` points
    // down since the press (moving up raises the position).
    double change(double translationY, bool shift);
    double position() const { return position_; }

private:
    double position_;
    double lastHeight_ = 0;
};

} // namespace zorv
