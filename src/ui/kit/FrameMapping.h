#pragma once

#include <cstdint>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The roundings the views use, each by its name, so that a line meant to sit
// on a point column is placed the same way everywhere.

// To the nearest whole point, halves away from zero (never banker's rounding).
double roundHalfAway(double value);
// Down to the whole point at or below.
double floorPoint(double value);
// Toward zero, as a whole frame.
int64_t truncateToFrame(double value);
// The centre of the point column just right of (or just left of) the whole
// point nearest `x`: a 1-point line there covers exactly one pixel column at
// 1x and falls inside the span that starts (or ends) at x.
double columnCentreAfter(double x);
double columnCentreBefore(double x);

// Frame positions ↔ x over a visible window of `length` frames from `start`
// drawn `width` points wide. Divisions by the width divide by max(1, width).
struct FrameMapping {
    double start = 0.0;
    double length = 1.0;
    double width = 0.0;

    // The model's visible window (viewport()) at `width`; the read is
    // observed, so a view that maps inside its observation follows zoom,
    // centre and buffer.
    static FrameMapping of(const AudioEditorModel& model, double width);

    // x = (frame − start) ÷ length × width, not rounded.
    double x(double frame) const;
    // frame = x ÷ max(1, width) × length + start, fractional.
    double frame(double x) const;
    // That frame truncated toward zero (the frame "under" x).
    int64_t frameUnder(double x) const;
};

} // namespace zorv::ui
