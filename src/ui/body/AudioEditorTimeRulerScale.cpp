/*
 * Chooses a round distance between labelled ticks for the visible window, then lists tick and
 * label positions across it. make() first brings start and length into the unit shown, asks step()
 * for the spacing, and walks the minor ticks from at or just before the window to beyond its end.
 * Positions can therefore lie outside 0 to width, and the painter has to clip them.
 */
#include "ui/body/AudioEditorTimeRulerScale.h"

#include "platform/text/NumberFormat.h"
#include "ui/body/AudioEditorTimeGrid.h"
#include "ui/kit/FrameMapping.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorv::ui {

namespace {

// A candidate step as a multiple of a power of ten, with the number of parts that minor ticks cut
// it into.
struct StepRow {
    double multiplier;
    int64_t divisions;
};
// The rows must stay in ascending order, because step() takes the first one that reaches the
// wanted distance.
constexpr std::array<StepRow, 4> stepTable = {{{1, 5}, {2, 4}, {5, 5}, {10, 5}}};

// How far apart labelled ticks stand, in points.
constexpr double labelSpacing = 90.0;
// Positions this far below zero are zero that rounding moved.
constexpr double belowZero = -1e-9;

} // namespace

std::optional<AudioEditorTimeRulerScale::Step> AudioEditorTimeRulerScale::step(double length, double width,
                                                                               AudioEditorTimeUnit unit)
{
    const bool samples = unit == AudioEditorTimeUnit::samples;
    const double smallest = samples ? 1.0 : 1e-6;
    // The distance that would put labels exactly 90 points apart. For 30 s over 900 points it is 3
    // s, so p is 1, the row {5, 5} is the first to reach it, and the ticks are 5 s and 1 s apart.
    double raw = length * labelSpacing / std::max(width, 1.0);
    if (!std::isfinite(raw))
        return std::nullopt;
    // The lower limit keeps log10 away from zero, and in the samples unit keeps the step from
    // starting below one frame.
    raw = std::max(raw, smallest);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    Step result{p, 5, 0.0};
    for (const StepRow& row : stepTable) {
        if (row.multiplier * p >= raw) {
            result.step = row.multiplier * p;
            result.divisions = row.divisions;
            break;
        }
    }
    if (samples) {
        // Whole frames, and no minor tick between two frames.
        result.step = std::max(1.0, std::round(result.step));
        // A step of 2 frames reduces the table's 4 divisions to 2, one frame each; a step of 1
        // frame gets no minor ticks.
        result.divisions = std::min<int64_t>(result.divisions, static_cast<int64_t>(result.step));
        if (result.divisions < 2)
            result.divisions = 1;
    }
    result.minor = result.step / static_cast<double>(result.divisions);
    return result;
}

AudioEditorTimeRulerScale AudioEditorTimeRulerScale::make(double start, double length, double width,
                                                          AudioEditorTimeUnit unit, int64_t sampleRate)
{
    AudioEditorTimeRulerScale scale;
    const bool samples = unit == AudioEditorTimeUnit::samples;
    if (!samples) {
        // A rate of 0 makes the length infinite or NaN, which step() rejects, so the scale comes
        // back empty.
        start /= static_cast<double>(sampleRate);
        length /= static_cast<double>(sampleRate);
    }
    const std::optional<Step> s = step(length, width, unit);
    if (!s || !std::isfinite(start) || !(length > 0))
        return scale;

    // The extra steps make up for the first tick lying up to one minor step before start, and
    // carry the ticks past the right edge.
    const double count = std::floor(length / s->minor) + 2;
    const double first = std::floor(start / s->minor) * s->minor;
    for (int64_t i = 0; i <= static_cast<int64_t>(count); ++i) {
        const double t = first + static_cast<double>(i) * s->minor;
        // Rounding start down can give a tick before time zero; it is skipped, and the walk goes
        // on to the later ones.
        if (t < belowZero)
            continue;
        const double q = t / s->step;
        // With 4 or 5 divisions a minor tick is at least 0.2 from a whole multiple, so the
        // tolerance absorbs rounding error without taking it for a major one.
        const bool major = std::abs(q - std::round(q)) < 0.01;
        // The added half point centres a 1-point line on a single column; labels below keep their
        // unrounded position.
        scale.ticks.push_back({roundHalfAway((t - start) / length * width) + 0.5, major});

        // The label is made from the nearest whole multiple of the step instead of t, so the small
        // error in t does not reach the text.
        const double v = std::round(q) * s->step;
        if (std::abs(t - v) < 0.01 * s->minor) {
            std::string text = samples ? platform::formatC("%.0f", v) : AudioEditorTimeGrid::label(v, s->step);
            scale.labels.push_back({(v - start) / length * width, std::move(text)});
        }
    }
    return scale;
}

} // namespace zorv::ui
