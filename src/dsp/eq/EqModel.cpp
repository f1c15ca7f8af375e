/*
 * Edits of the equaliser settings funnel into set(), which clamps, compares, stores and then
 * notifies; toggle() changes a copy and hands it there, and cycleDbRange() touches only the
 * graph's scale.
 */
#include "dsp/eq/EqModel.h"

#include "dsp/eq/EqGrid.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zorv {

void EqModel::set(const EqSettings& settings)
{
    // Clamping comes before the comparison: it replaces NaN, which equals nothing, so such input
    // cannot pass for a change every time.
    EqSettings clamped = settings.clamped();
    // Knob drags call this for every movement; steps that change nothing
    // must neither redraw the panel nor reach the playback engine.
    if (clamped == settings_.peek())
        return;
    // Stored before the callback runs, so a callback that reads the model finds the new settings.
    settings_.set(std::move(clamped));
    if (onSettingsChanged)
        onSettingsChanged(settings_.peek());
}

void EqModel::toggle(int64_t node)
{
    EqSettings next = settings_.peek();
    switch (node) {
    case EqKnobID::highCutNode: next.highCut.on = !next.highCut.on; break;
    case EqKnobID::lowCutNode: next.lowCut.on = !next.lowCut.on; break;
    default:
        if (node >= 0 && static_cast<std::size_t>(node) < next.bands.size())
            next.bands[static_cast<std::size_t>(node)].on = !next.bands[static_cast<std::size_t>(node)].on;
        break;
    }
    set(next);
}

bool EqModel::isDefault() const
{
    return settings() == EqSettings{};
}

void EqModel::cycleDbRange()
{
    const auto& ranges = EqGrid::dbRanges;
    const auto current = std::find(ranges.begin(), ranges.end(), dbRange.peek());
    double next = 20;
    if (current != ranges.end())
        next = std::next(current) == ranges.end() ? ranges.front() : *std::next(current);
    dbRange.set(next);
}

} // namespace zorv
