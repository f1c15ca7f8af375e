/*
 * Computes the joint view's positions from its width and height, and the half width from wheel and
 * pinch input, without keeping any state beyond those two sizes. The marks are placed relative to
 * jointX, so they move together.
 */
#include "ui/loop/AudioEditorJointGeometry.h"

#include <algorithm>
#include <cmath>

namespace zorv::ui {

double AudioEditorJointGeometry::jointX() const
{
    return std::round(width * 0.5);
}

double AudioEditorJointGeometry::fadeStartX(int64_t fade, int64_t half) const
{
    if (half <= 0)
        return 0.0;
    // At width 200 and half 400, a fade of 100 starts at 100 × 0.75 = 75; a fade of 800 would give
    // −100 and is held at 0.
    return std::max(0.0, width * 0.5 * (1.0 - static_cast<double>(fade) / static_cast<double>(half)));
}

QRectF AudioEditorJointGeometry::lane(int64_t index, int64_t channels) const
{
    const double laneHeight = height / static_cast<double>(std::max<int64_t>(1, channels));
    return {0.0, static_cast<double>(index) * (laneHeight + 1.0), width, laneHeight};
}

QRectF AudioEditorJointGeometry::separator(int64_t index, int64_t channels) const
{
    const QRectF above = lane(index, channels);
    return {0.0, above.bottom(), width, 1.0};
}

double AudioEditorJointGeometry::zeroLineY(double laneHeight)
{
    return std::round(laneHeight * 0.5);
}

QRectF AudioEditorJointGeometry::endLabel() const
{
    return {jointX() - 14.0, 2.0, labelBox, labelBox};
}

QRectF AudioEditorJointGeometry::startLabel() const
{
    return {jointX() + 1.0, 2.0, labelBox, labelBox};
}

double AudioEditorJointGeometry::wheelFactor(double dy)
{
    return std::exp2(dy / 240.0);
}

double AudioEditorJointGeometry::pinchHalfSeconds(double startSeconds, double scale)
{
    // Scale 2 turns 0.01 into 0.005. Scale 0 gives infinity, which the upper limit catches.
    const double seconds = startSeconds / scale;
    // A degenerate scale (0, NaN) must not leave the limits either.
    if (std::isnan(seconds))
        return startSeconds;
    return std::min(maxHalfSeconds, std::max(minHalfSeconds, seconds));
}

} // namespace zorv::ui
