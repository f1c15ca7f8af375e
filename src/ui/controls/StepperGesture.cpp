/*
 * Turns drag distances, scroll steps and taps into clamped writes through the value binding.
 * dragChanged measures from an anchor it renews when Shift changes the step, and dragEnded clears
 * that state and resets the value on a second quick tap. The binding's get and set must both be
 * present, as they are called without a test.
 */
#include "ui/controls/StepperGesture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace zorv::ui {

// An upper bound below lower counts as lower, since std::clamp needs ordered bounds: 10 and 5 hold
// the value at 10.
int64_t StepperRule::clamped(double value) const
{
    // In double, so a long drag or a burst of scroll steps cannot overflow.
    const double held = std::clamp(value, static_cast<double>(lower), static_cast<double>(std::max(lower, upper)));
    return static_cast<int64_t>(held);
}

StepperGesture::StepperGesture(StepperRule rule, ValueBinding<int64_t> value, ShiftSource shiftDown, Clock clock)
    : rule_(rule)
    , value_(std::move(value))
    , shiftDown_(std::move(shiftDown))
    , clock_(std::move(clock))
{
}

StepperGesture::StepInUse StepperGesture::stepInUse() const
{
    if (rule_.fineStep && shiftDown_ && shiftDown_())
        return {*rule_.fineStep, true};
    return {rule_.step, false};
}

void StepperGesture::dragChanged(double translationY)
{
    const int64_t current = value_.get();
    if (!dragStart_)
        dragStart_ = current;
    const StepInUse use = stepInUse();
    // A change of Shift during a drag re-anchors at the current value and position, so the value
    // does not jump. With steps 5 and 1 and 2 points per step, dragging up 10 from 40 gives 65;
    // with Shift then pressed, 4 points more give 67.
    if (!dragBase_ || dragBase_->fine != use.fine)
        dragBase_ = Anchor{current, translationY, use.fine};
    const double pointsPerStep = rule_.pointsPerStep > 0.0 ? rule_.pointsPerStep : 1.0;
    const double steps = std::round(-(translationY - dragBase_->y) / pointsPerStep);
    value_.set(rule_.clamped(static_cast<double>(dragBase_->value) + steps * static_cast<double>(use.step)));
}

void StepperGesture::dragEnded(double translationX, double translationY)
{
    const bool moved = dragStart_ && *dragStart_ != value_.get();
    dragStart_.reset();
    dragBase_.reset();
    // A long drag against a bound changes no value, so the distance is tested too.
    if (moved || std::hypot(translationX, translationY) >= tapSlop) {
        lastTap_.reset();
        return;
    }
    const double now = clock_ ? clock_() : steadySeconds();
    if (lastTap_ && now - *lastTap_ < doubleTapInterval) {
        // Cleared so that a third quick tap starts a new pair.
        lastTap_.reset();
        value_.set(rule_.clamped(static_cast<double>(rule_.resetValue)));
    } else {
        lastTap_ = now;
    }
}

void StepperGesture::scrollSteps(int64_t steps)
{
    const StepInUse use = stepInUse();
    value_.set(rule_.clamped(static_cast<double>(value_.get()) +
                             static_cast<double>(steps) * static_cast<double>(use.step)));
}

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace zorv::ui
