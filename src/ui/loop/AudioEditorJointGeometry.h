#pragma once

#include <QRectF>

#include <cstdint>

namespace zorv::ui {

// Where the joint view puts its lanes and marks in a view w × h points, and
// how its wheel and pinch change the half width; pure arithmetic, kept apart
// from the widget so it can be checked by itself.
struct AudioEditorJointGeometry {
    double width = 0.0;
    double height = 0.0;

    // The wrap from the loop's end to its start: the middle, rounded to a point.
    double jointX() const;
    // The left edge of the crossfade band: as far left of the middle as the
    // crossfade is long, never past the view's left edge.
    double fadeStartX(int64_t fade, int64_t half) const;
    // Lane `index` of `channels`: h / channels high, one separator point
    // after every lane but the last.
    QRectF lane(int64_t index, int64_t channels) const;
    // The separator under lane `index`.
    QRectF separator(int64_t index, int64_t channels) const;
    // The zero line's top within a lane of that height.
    static double zeroLineY(double laneHeight);
    // The boxes of the "E" (loop end) and "S" (loop start) labels.
    QRectF endLabel() const;
    QRectF startLabel() const;

    static constexpr double cornerRadius = 3.0;
    static constexpr double labelBox = 13.0;
    static constexpr double labelFontSize = 9.0;
    static constexpr double textPadding = 4.0;

    // The factor a scroll of dy points hands to the model's joint zoom:
    // +240 halves the half width, −240 doubles it.
    static double wheelFactor(double dy);
    // The half width during a pinch that began at `startSeconds`, for the
    // scale accumulated since, held to the view's limits.
    static double pinchHalfSeconds(double startSeconds, double scale);

    static constexpr double minHalfSeconds = 0.0004;
    static constexpr double maxHalfSeconds = 1.0;
    static constexpr double defaultHalfSeconds = 0.01;
};

} // namespace zorv::ui
