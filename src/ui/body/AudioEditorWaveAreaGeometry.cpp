/*
 * Turns the visible window, the area's size and the vertical zoom into positions for lines, spans
 * and the badge; nothing is painted here. Frames pass through a FrameMapping and are then rounded
 * or limited to the area. The overloads that take a model build this mapping and hand over to
 * those that take it. Lane lines and badge use the same level helper and the same rounding, so the
 * badge stands on a line that is really drawn.
 */
#include "ui/body/AudioEditorWaveAreaGeometry.h"

#include "audio/buffer/Decibel.h"
#include "editor/AudioEditorModel.h"
#include "ui/body/AudioEditorLevelGrid.h"

#include <algorithm>

namespace zorv::ui::AudioEditorWaveAreaGeometry {

namespace {

constexpr double badgeWidth = 22.0;
constexpr double badgeHeight = 12.0;

// The levels of the lane lines: the second and third candidates, which stand
// 3 and 6 dB below the lane's edge for every zoom the model allows.
std::array<double, 2> levelLineDbs(double gainDb)
{
    const auto candidates = AudioEditorLevelGrid::candidates(gainDb);
    return {candidates[1], candidates[2]};
}

} // namespace

std::vector<VerticalGridLine> verticalGridLines(int64_t frameCount, const FrameMapping& map)
{
    std::vector<VerticalGridLine> lines;
    if (frameCount <= 0)
        return lines;
    for (int i = 1; i <= 15; ++i) {
        const double f = i * static_cast<double>(frameCount) * 0.0625;
        const double x = roundHalfAway(map.x(f));
        // Tested after rounding: at width 100 a line at 99.6 becomes 100 and is dropped, since its
        // point would lie outside.
        if (x < 0 || x >= map.width)
            continue;
        const double opacity = i % 4 == 0 ? 1.0 : (i % 2 == 0 ? 0.75 : 0.5);
        lines.push_back({x, opacity});
    }
    return lines;
}

std::vector<VerticalGridLine> verticalGridLines(int64_t frameCount, const AudioEditorModel& model, double width)
{
    return verticalGridLines(frameCount, FrameMapping::of(model, width));
}

std::vector<MarkerColumn> markerColumns(const std::vector<int64_t>& ascending, const FrameMapping& map)
{
    // The centre never decreases along ascending frames, so every search
    // below runs over a partitioned range.
    const auto centre = [&map](int64_t frame) { return columnCentreAfter(map.x(static_cast<double>(frame))); };
    std::vector<MarkerColumn> columns;
    auto first = std::partition_point(ascending.begin(), ascending.end(),
                                      [&](int64_t frame) { return centre(frame) < 0; });
    while (first != ascending.end()) {
        const double m = centre(*first);
        // Written as a negation so that a NaN centre also ends the loop; the search below would
        // find no frame for it and never advance.
        if (!(m <= map.width))
            break;
        // The first frame's own centre is m, so next lies at least one past it. Positions 10.2,
        // 10.4 and 11.7 give the columns 10.5 with two markers and 12.5 with one.
        const auto next =
            std::partition_point(first, ascending.end(), [&](int64_t frame) { return centre(frame) <= m; });
        columns.push_back({m, next - first});
        first = next;
    }
    return columns;
}

std::vector<MarkerColumn> markerColumns(const AudioEditorModel& model, double width)
{
    const FrameMapping map = FrameMapping::of(model, width);
    std::vector<MarkerColumn> columns = markerColumns(model.markerFrames.get().ascending(), map);
    if (const auto loop = model.shownLoopPoints()) {
        // Each loop end joins the column it falls in or opens one at its sorted place, which keeps
        // the search valid for the second end. Two ends in one new column give it a count of 2.
        for (const int64_t frame : {loop->lower, loop->upper}) {
            const double m = columnCentreAfter(map.x(static_cast<double>(frame)));
            if (!(m >= 0 && m <= map.width))
                continue;
            const auto at = std::lower_bound(columns.begin(), columns.end(), m,
                                             [](const MarkerColumn& column, double x) { return column.x < x; });
            // Exact comparison works because both centres come from the same function and mapping.
            if (at != columns.end() && at->x == m)
                ++at->count;
            else
                columns.insert(at, {m, 1});
        }
    }
    return columns;
}

std::vector<double> markerXs(const AudioEditorModel& model, double width)
{
    std::vector<double> xs;
    for (const MarkerColumn& column : markerColumns(model, width))
        xs.push_back(column.x);
    return xs;
}

std::optional<SelectionSpan> selectionSpan(const std::optional<FrameRange>& selection,
                                           const std::optional<FrameRange>& lastSelection, const FrameMapping& map)
{
    const std::optional<FrameRange>& shown = selection ? selection : lastSelection;
    if (!shown)
        return std::nullopt;
    // A range wholly outside the window collapses onto one border, so x0 equals x1 and visible()
    // is false.
    auto limited = [&](int64_t f) { return std::min(map.width, std::max(0.0, map.x(static_cast<double>(f)))); };
    return SelectionSpan{limited(shown->lower), limited(shown->upper), selection.has_value()};
}

LaneLines laneLines(double laneHeight, double gainDb)
{
    LaneLines lines;
    const double half = laneHeight * 0.5;
    lines.centre = roundHalfAway(half);
    std::size_t i = 0;
    for (double level : levelLineDbs(gainDb)) {
        // In a lane 100 high, a sum of -3 dB gives about 35.4, so the lines stand at 85 below the
        // centre and 15 above it.
        const double a = dbToGain(gainDb + level) * half;
        for (double sign : {-1.0, 1.0})
            lines.levels[i++] = roundHalfAway(half - sign * a);
    }
    return lines;
}

double laneTop(int64_t k, double laneHeight)
{
    // Rounding the whole product keeps errors from adding up: with lanes 33.33 high, lanes 1 and 2
    // start at 34 and 69.
    return roundHalfAway(static_cast<double>(k) * (laneHeight + 1));
}

std::optional<double> cursorColumn(double cursorX, double width)
{
    if (!(cursorX >= 0 && cursorX <= width))
        return std::nullopt;
    // At width 800 a cursor at 799.7 rounds to 800 and is pulled back to 799, the last column that
    // shows.
    return std::min(width - 1, roundHalfAway(cursorX));
}

QRectF resizeBadge(double cursorX, double width, double laneHeight, double gainDb)
{
    // At width 800 a cursor at 798 gives 778, not 787. Below 22 points of width the right limit
    // wins and x turns negative.
    const double x = std::min(width - badgeWidth, std::max(0.0, roundHalfAway(cursorX) - badgeWidth / 2));
    const double half = laneHeight * 0.5;
    const double line = roundHalfAway(half - dbToGain(gainDb + levelLineDbs(gainDb)[0]) * half);
    // In a lane 40 high the line is at 6, so the badge is held at 0 and reaches below the line.
    const double y = std::max(0.0, line - badgeHeight);
    return {x, y, badgeWidth, badgeHeight};
}

} // namespace zorv::ui::AudioEditorWaveAreaGeometry
