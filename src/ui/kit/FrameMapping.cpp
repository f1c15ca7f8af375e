/*
 * Converts between frames and horizontal positions in a view, and holds the rounding rules that go
 * with it.
 */
#include "ui/kit/FrameMapping.h"

#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>

namespace zorv::ui {

double roundHalfAway(double value)
{
    return std::round(value);
}

double floorPoint(double value)
{
    return std::floor(value);
}

int64_t truncateToFrame(double value)
{
    // Held inside int64_t so that absurd positions (and NaN) convert safely.
    constexpr double limit = 9.0e18;
    if (std::isnan(value))
        return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

double columnCentreAfter(double x)
{
    // For x = 10.3 this gives 10.5, and columnCentreBefore gives 9.5.
    return roundHalfAway(x) + 0.5;
}

double columnCentreBefore(double x)
{
    return roundHalfAway(x) - 0.5;
}

FrameMapping FrameMapping::of(const AudioEditorModel& model, double width)
{
    const AudioEditorModel::Viewport view = model.viewport();
    return {view.start, view.length, width};
}

double FrameMapping::x(double frame) const
{
    return (frame - start) / length * width;
}

double FrameMapping::frame(double x) const
{
    // A view not laid out yet has width 0; the floor of 1 keeps the division finite.
    return x / std::max(1.0, width) * length + start;
}

int64_t FrameMapping::frameUnder(double x) const
{
    return truncateToFrame(frame(x));
}

} // namespace zorv::ui
