#pragma once

class QWheelEvent;

namespace zorv::ui {

// The one conversion of Qt's wheel events into the deltas the editor's
// handlers use. A trackpad (pixelDelta) gives precise deltas in points with
// gesture phases; a notched wheel (angleDelta, 120 units a notch) gives a
// line delta, one line per notch. Signs are as the system gives them
// (positive y: scrolled up, natural scrolling included).
struct WheelDelta {
    double dx = 0.0;
    double dy = 0.0;
    bool precise = false; // points from a trackpad; otherwise lines
    bool began = false;   // the first event of a precise gesture
    bool inGesture = false; // a phase or a momentum phase is present

    static WheelDelta from(const QWheelEvent& event);

    // Where a handler needs points from a notched wheel: points per line.
    static constexpr double pointsPerLine = 10.0;
    static constexpr double angleUnitsPerLine = 120.0;

    // The deltas in points: precise ones as they are, lines converted.
    double dxPoints() const { return precise ? dx : dx * pointsPerLine; }
    double dyPoints() const { return precise ? dy : dy * pointsPerLine; }
};

} // namespace zorv::ui
