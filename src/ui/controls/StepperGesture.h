#pragma once

#include "ui/controls/ValueBinding.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zorv::ui {

// The numbers of a stepper field: its bounds, the value a double click
// restores, the coarse step and the optional fine step taken while Shift is
// down, and the vertical drag distance per step.
struct StepperRule {
    int64_t lower = 0;
    int64_t upper = 0;
    int64_t resetValue = 0;
    int64_t step = 1;
    std::optional<int64_t> fineStep;
    double pointsPerStep = 1.0;

    // value clamped into lower ... upper.
    int64_t clamped(double value) const;
};

// The stepper field's gesture state, apart from any widget: a vertical drag
// changes the value one step per pointsPerStep (finer with Shift, re-anchored
// when Shift changes so the value never jumps), two taps within 0.35 s
// restore the reset value, and scroll steps add whole steps.
//
// Time and the Shift key come from injected sources, so tests are exact: the
// clock returns seconds on a monotonic scale; shiftDown reports the keyboard's
// current state (not an event's flags).
class StepperGesture {
public:
    using Clock = std::function<double()>;
    using ShiftSource = std::function<bool()>;

    // Taps closer together than this make a double click.
    static constexpr double doubleTapInterval = 0.35;
    // A release this far from the press (or farther) is never a tap.
    static constexpr double tapSlop = 8.0;

    StepperGesture(StepperRule rule, ValueBinding<int64_t> value, ShiftSource shiftDown, Clock clock);

    const StepperRule& rule() const { return rule_; }

    // A change of the drag, starting with the press itself (translation 0):
    // writes the value every time, also when it is unchanged.
    void dragChanged(double translationY);
    // The end of the drag, with the final translation from the press point.
    void dragEnded(double translationX, double translationY);
    // Whole scroll steps, positive for up.
    void scrollSteps(int64_t steps);

private:
    struct Anchor {
        int64_t value = 0;
        double y = 0.0;
        bool fine = false;
    };
    struct StepInUse {
        int64_t step = 1;
        bool fine = false;
    };
    StepInUse stepInUse() const;

    StepperRule rule_;
    ValueBinding<int64_t> value_;
    ShiftSource shiftDown_;
    Clock clock_;
    std::optional<int64_t> dragStart_;
    std::optional<Anchor> dragBase_;
    std::optional<double> lastTap_;
};

// The monotonic clock of the running program, in seconds.
double steadySeconds();

} // namespace zorv::ui
