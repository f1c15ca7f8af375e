#pragma once

#include <cstdint>
#include <functional>

class QWheelEvent;

namespace zorv::ui {

// One scroll event as the stepper reads it.
struct ScrollInput {
    double deltaX = 0.0;
    double deltaY = 0.0;
    bool shift = false;
    // The deltas arrive inverted from the device (natural scrolling).
    bool inverted = false;
    // Trackpad-style deltas in points; otherwise a notched wheel.
    bool precise = false;
    // The first event of a precise scroll gesture.
    bool began = false;

    // Qt's wheel event, through the editor's one wheel conversion.
    static ScrollInput from(const QWheelEvent& event);
};

// Turns scroll events into whole steps for a stepper field: a notched wheel
// gives one step per event, precise scrolling one step per pointsPerStep
// points, the remainder carried to the next event of the gesture. Positive
// steps mean up, whatever the system's scrolling direction.
class AudioEditorScrollCatcher {
public:
    using OnSteps = std::function<void(int64_t)>;

    AudioEditorScrollCatcher(OnSteps onSteps, double pointsPerStep);

    // Zero or one call of onSteps.
    void scroll(const ScrollInput& input);

    double pending() const { return pending_; }

private:
    OnSteps onSteps_;
    double pointsPerStep_;
    double pending_ = 0.0;
};

} // namespace zorv::ui
