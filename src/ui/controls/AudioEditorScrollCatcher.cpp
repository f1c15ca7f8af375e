/*
 * Reduces wheel events to signed whole steps. ScrollInput::from() copies the converted deltas and
 * flags, and scroll() picks an axis, undoes inversion and either steps once or accumulates in
 * pending_.
 */
#include "ui/controls/AudioEditorScrollCatcher.h"

#include "ui/pointer/WheelDelta.h"

#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace zorv::ui {

ScrollInput ScrollInput::from(const QWheelEvent& event)
{
    const WheelDelta delta = WheelDelta::from(event);
    ScrollInput input;
    input.deltaX = delta.dx;
    input.deltaY = delta.dy;
    input.precise = delta.precise;
    input.began = delta.began;
    input.shift = event.modifiers().testFlag(Qt::ShiftModifier);
    input.inverted = event.inverted();
    return input;
}

// A zero or negative pointsPerStep becomes 1, so scroll() can divide by it.
AudioEditorScrollCatcher::AudioEditorScrollCatcher(OnSteps onSteps, double pointsPerStep)
    : onSteps_(std::move(onSteps))
    , pointsPerStep_(pointsPerStep > 0.0 ? pointsPerStep : 1.0)
{
}

void AudioEditorScrollCatcher::scroll(const ScrollInput& input)
{
    if (!onSteps_)
        return;
    // A wheel turned with Shift held reports its movement horizontally.
    double d = input.deltaY == 0.0 && input.shift ? input.deltaX : input.deltaY;
    if (input.inverted)
        d = -d;
    if (d == 0.0)
        return;
    if (!input.precise) {
        onSteps_(d > 0.0 ? 1 : -1);
        return;
    }
    // A new gesture must not inherit the last one's remainder.
    if (input.began)
        pending_ = 0.0;
    pending_ += d;
    // Truncation works alike both ways: at 10 points per step, 25 gives 2 steps and leaves 5, and
    // -25 gives -2 and leaves -5.
    const double steps = std::trunc(pending_ / pointsPerStep_);
    if (steps != 0.0) {
        pending_ -= steps * pointsPerStep_;
        onSteps_(static_cast<int64_t>(steps));
    }
}

} // namespace zorv::ui
