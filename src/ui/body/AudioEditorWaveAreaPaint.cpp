/*
 * Paints the wave area's layers from the model, the theme and the size passed in, keeping nothing
 * between calls. Horizontal positions come from a FrameMapping built for the painted width, and
 * lane rows from the geometry functions, so layers painted at the same size line up. Within each
 * function the order of the fills matters, because translucent colours blend with what is already
 * there.
 */
#include "ui/body/AudioEditorWaveAreaPaint.h"

#include "editor/AudioEditorModel.h"
#include "settings/AudioEditorTheme.h"
#include "ui/body/AudioEditorRulerPaint.h"
#include "ui/body/AudioEditorFrequencyMarks.h"
#include "ui/body/AudioEditorWaveAreaGeometry.h"
#include "ui/kit/ViewKit.h"
#include "ui/marks/LoopMarks.h"
#include "ui/marks/SliceMarks.h"
#include "ui/playhead/ResizeArrow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

namespace G = AudioEditorWaveAreaGeometry;
using Key = AudioEditorThemeColor;

namespace {

// 1-point rectangles need no antialiasing: they sit on whole points.
void fillLine(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.fillRect(rect, color);
}

// One line as dark as `count` lines of `line` laid over each other: what
// is left of the background after each is (1 - alpha) to the count.
QColor stackedLines(QColor line, int64_t count)
{
    // Two markers at alpha 0.45 leave 0.55 × 0.55 of the background, so one line of alpha 0.6975
    // stands for both. A column costs one fill however many markers it holds.
    line.setAlphaF(static_cast<float>(1.0 - std::pow(1.0 - line.alphaF(), static_cast<double>(count))));
    return line;
}

// The opacity that brings the selection colour's own alpha down to `cap`.
double cappedOpacity(const QColor& selection, double cap)
{
    const double alpha = selection.alphaF();
    // An alpha of 0.6 with a cap of 0.3 gives 0.5, while an alpha of 0.2 is already under the cap
    // and gives 1. The early case keeps a nearly transparent colour from dividing by zero.
    return alpha <= 0.01 ? 1.0 : std::min(1.0, cap / alpha);
}

} // namespace

void paintWaveMarks(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme,
                    bool front)
{
    const FrameMapping map = FrameMapping::of(model, size.width());
    // Holds the mapping by reference, so it must not be kept beyond this call.
    const auto x = [&map](double frame) { return map.x(frame); };
    const QColor accent = themeColor(theme, Key::waveMarker);
    const QColor dim = opaqueThemeColor(theme, Key::waveBg);
    // Slices are painted before the loop, so the loop's marks lie over them where the two meet.
    if (model.slicerEnabled.get())
        SliceMarks{SliceMarks::of(model, size.width(), x), front, true, accent, dim}.paint(painter, size);
    if (const auto loop = LoopMarks::of(model, x))
        LoopMarks{*loop, front, true, accent, dim, dim}.paint(painter, size);
}

int64_t laneCount(const AudioEditorModel& model)
{
    // An empty buffer counts as no lanes whatever its channel number says, which also leaves the
    // area without waveform views.
    const AudioEditorBuffer& buffer = model.buffer.get();
    return buffer.isEmpty() ? 0 : buffer.channels;
}

double laneHeight(double areaHeight, int64_t lanes)
{
    // The lower limit of 1 avoids a division by zero: without samples the height is that of the
    // whole area.
    return areaHeight / static_cast<double>(std::max<int64_t>(lanes, 1));
}

void paintWaveBackground(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme,
                         double highlightOpacity)
{
    const double w = size.width();
    const double h = size.height();
    const FrameMapping map = FrameMapping::of(model, w);
    // This fill comes first and covers everything; the highlight, the grid and the markers are
    // then laid over it in that order.
    painter.fillRect(QRectF(QPointF(0, 0), size), opaqueThemeColor(theme, Key::waveBg));

    const auto span = G::selectionSpan(model.selection.get(), model.lastSelection.get(), map);
    if (span && span->visible() && highlightOpacity > 0)
        painter.fillRect(QRectF(span->x0, 0, span->x1 - span->x0, h),
                         themeColor(theme, Key::waveSelection, highlightOpacity));

    for (const auto& line : G::verticalGridLines(model.buffer.get().frameCount(), map))
        fillLine(painter, QRectF(line.x, 0, 1, h), themeColor(theme, Key::waveGrid, line.opacity));

    const QColor marker = themeColor(theme, Key::waveMarker, 0.45);
    // A column's x is its centre, so half a point is taken off to get the left edge on a whole
    // point.
    for (const G::MarkerColumn& column : G::markerColumns(model, w))
        fillLine(painter, QRectF(column.x - 0.5, 0, 1, h), stackedLines(marker, column.count));
}

void paintWaveLanes(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme)
{
    const int64_t lanes = laneCount(model);
    const double w = size.width();
    const double lh = laneHeight(size.height(), lanes);
    const auto gain = static_cast<double>(model.verticalZoomDb.get());
    // The rows are relative to a lane's top and the same in every lane, so they are worked out
    // once and shifted by each top.
    const G::LaneLines lines = G::laneLines(lh, gain);
    const QColor centre = themeColor(theme, Key::waveFg, 0.25);
    const QColor level = themeColor(theme, Key::waveGrid);
    const QColor separator = themeColor(theme, Key::rulerBg);
    // Each separator adds a point below its lane; what the stack gains over
    // the area's height is cut off at the bottom.
    for (int64_t k = 0; k < lanes; ++k) {
        const double top = G::laneTop(k, lh);
        fillLine(painter, QRectF(0, top + lines.centre, w, 1), centre);
        for (double y : lines.levels)
            fillLine(painter, QRectF(0, top + y, w, 1), level);
        // The separator takes the point just above the next lane: two lanes in 200 points are 100
        // high, the second starts at 101 and the line is at 100. The last lane has none.
        if (k + 1 < lanes)
            fillLine(painter, QRectF(0, G::laneTop(k + 1, lh) - 1, w, 1), separator);
    }
}

void paintSpectralOverlay(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                          const AudioEditorTheme& theme)
{
    const double w = size.width();
    const double h = size.height();
    const QColor faint = withOpacity(QColor(Qt::white), 0.08);
    for (const auto& mark : frequencyMarks(model, h))
        fillLine(painter, QRectF(0, mark.y, w, 1), faint);

    const auto span = G::selectionSpan(model.selection.get(), model.lastSelection.get(), FrameMapping::of(model, w));
    // A selection that is fading out is not current, so over the spectrogram it disappears at
    // once.
    if (!span || !span->visible() || !span->current)
        return;
    const QColor selection = themeColor(theme, Key::waveSelection);
    painter.fillRect(QRectF(span->x0, 0, span->x1 - span->x0, h),
                     withOpacity(selection, cappedOpacity(selection, 0.3)));
    // The edges are capped apart from the fill they lie on. With both at their caps the two blend
    // to 1 - 0.7 × 0.1, an alpha of 0.93.
    const QColor edge = withOpacity(selection, cappedOpacity(selection, 0.9));
    // Taking one point off the right end keeps its line inside the span: 10 to 50 gives lines at
    // 10 and 49. An end cut off by the window still gets a line, at the area's border.
    for (double x : {span->x0, span->x1 - 1})
        fillLine(painter, QRectF(roundHalfAway(x), 0, 1, h), edge);
}

void paintWaveCursor(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme)
{
    const double w = size.width();
    const FrameMapping map = FrameMapping::of(model, w);
    const double cx = map.x(static_cast<double>(model.cursorFrame.get()));
    const auto column = G::cursorColumn(cx, w);
    // With the cursor out of view the badge is left out too, even during a resize.
    if (!column)
        return;
    const QColor cursor = themeColor(theme, Key::waveCursor);
    fillLine(painter, QRectF(*column, 0, 1, size.height()), cursor);
    if (!model.resizingEdge.get())
        return;
    const double lh = laneHeight(size.height(), laneCount(model));
    // Takes the unrounded cursor position, as the column did, and rounds it itself. The first
    // lane's top is 0, so no lane offset is needed.
    const QRectF badge = G::resizeBadge(cx, w, lh, static_cast<double>(model.verticalZoomDb.get()));
    ResizeArrow::paintBadge(painter, badge, cursor);
}

} // namespace zorv::ui
