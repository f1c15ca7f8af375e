#pragma once

#include "audio/buffer/FrameRange.h"
#include "ui/kit/FrameMapping.h"

#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// Where the wave area puts its lines, highlight and badge: pure arithmetic on
// the visible window and the area's size, shared by the area and its tests.
namespace AudioEditorWaveAreaGeometry {

// One line of the coarse time grid: the file cut into sixteenths.
struct VerticalGridLine {
    double x = 0.0;       // left edge, a whole point
    double opacity = 1.0; // 1 every fourth line, 0.75 other even, 0.5 odd
    friend bool operator==(const VerticalGridLine&, const VerticalGridLine&) = default;
};

// The lines of the sixteenths that fall inside 0 ≤ x < width.
std::vector<VerticalGridLine> verticalGridLines(int64_t frameCount, const FrameMapping& map);
std::vector<VerticalGridLine> verticalGridLines(int64_t frameCount, const AudioEditorModel& model, double width);

// One point column of marker lines: its centre (rnd(x) + 0.5) and how many
// markers fall in it. Markers of one column are drawn as one line.
struct MarkerColumn {
    double x = 0.0;
    int64_t count = 0;
    friend bool operator==(const MarkerColumn&, const MarkerColumn&) = default;
};

// The columns inside 0 ... width that hold at least one of the frames, left
// to right. `ascending` must be sorted: each column's markers are found by
// binary search, so the work grows with the columns in view, never with the
// markers (a file may hold a million).
std::vector<MarkerColumn> markerColumns(const std::vector<int64_t>& ascending, const FrameMapping& map);
// The same for the model's shown markers: its markers and, while shown, its
// loop points.
std::vector<MarkerColumn> markerColumns(const AudioEditorModel& model, double width);
// The centres of those columns (the time ruler's marker triangles).
std::vector<double> markerXs(const AudioEditorModel& model, double width);

// The selection highlight: the selection, or the last selection while it
// fades out; `current` says which. Ends limited to 0 ... width.
struct SelectionSpan {
    double x0 = 0.0;
    double x1 = 0.0;
    bool current = false;
    bool visible() const { return x1 > x0; }
};
std::optional<SelectionSpan> selectionSpan(const std::optional<FrameRange>& selection,
                                           const std::optional<FrameRange>& lastSelection, const FrameMapping& map);

// The rows of one lane `laneHeight` high at the vertical zoom `gainDb`: the
// centre line and the four level lines (-3 dB and -6 dB of the half height
// after the waveform gain, below and above the centre).
struct LaneLines {
    double centre = 0.0;
    std::array<double, 4> levels{};
};
LaneLines laneLines(double laneHeight, double gainDb);

// The top of lane k: k lanes and k separators down, rounded to a whole point
// so that its lines fall on whole device pixels at ratios 1 and 2 whatever
// the area's height. The separator after lane k lies one point above lane
// k + 1.
double laneTop(int64_t k, double laneHeight);

// The cursor line's column, or none when the cursor lies outside 0 ... width.
std::optional<double> cursorColumn(double cursorX, double width);

// The resize badge (22 × 12) centred on the cursor, standing on the first
// lane's upper -3 dB line, kept inside the area.
QRectF resizeBadge(double cursorX, double width, double laneHeight, double gainDb);

} // namespace AudioEditorWaveAreaGeometry

} // namespace zorv::ui
