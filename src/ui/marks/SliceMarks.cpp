/*
 * Maps the slicer's frame ranges to x positions and paints them as a tint below or as dimming and
 * lines above. of() reads the model and returns plain values, which is all that paint() needs. The
 * front pass dims the gaps first, then walks the marks once to gather edges, fades and flags into
 * a path each, and draws these paths last so that they lie over the dimming.
 */
#include "ui/marks/SliceMarks.h"

#include "ui/kit/FrameMapping.h"
#include "ui/kit/ViewKit.h"
#include "ui/marks/MarkLayer.h"

#include "editor/AudioEditorModel.h"

#include <QPainter>

#include <algorithm>

namespace zorv::ui {

namespace {

void paintBack(QPainter& painter, QSizeF size, const SliceMarks& layer)
{
    // One path, so overlapping slices are tinted once.
    QPainterPath tint = windingPath();
    for (const SliceMarks::Mark& mark : layer.marks)
        tint.addRect(QRectF(mark.x0, 0, mark.x1 - mark.x0, size.height()));
    painter.fillPath(tint, withOpacity(layer.accent, 0.1));
}

void dimGaps(QPainter& painter, QSizeF size, const SliceMarks& layer)
{
    const double h = size.height();
    QPainterPath gaps = windingPath();
    // Sweeps from left to right, with end as the furthest slice end so far. Slices 10–50, 20–30
    // and 60–80 in a width of 100 give the gaps 0–10, 50–60 and 80–100. The sweep relies on marks
    // ordered by their start; otherwise a gap could cover a slice that comes later in the list.
    double end = 0.0;
    for (const SliceMarks::Mark& mark : layer.marks) {
        if (mark.x0 > end)
            gaps.addRect(QRectF(end, 0, mark.x0 - end, h));
        // The maximum keeps a slice nested in an earlier one from pulling the end back, which
        // would dim part of the longer slice.
        end = std::max(end, mark.x1);
    }
    if (size.width() > end)
        gaps.addRect(QRectF(end, 0, size.width() - end, h));
    painter.fillPath(gaps, withOpacity(layer.dim, 0.55));
}

void addFlag(QPainterPath& flags, double x, double direction)
{
    // A direction of +1 points the flag to the right and −1 to the left, so both of a slice's
    // flags reach into it. At x = 100 with −1 the corners are (100, 0), (92.5, 0) and (100, 9).
    flags.moveTo(x, 0);
    flags.lineTo(x + 7.5 * direction, 0);
    flags.lineTo(x, 9);
    flags.closeSubpath();
}

void paintFront(QPainter& painter, QSizeF size, const SliceMarks& layer)
{
    const double h = size.height();
    dimGaps(painter, size, layer);
    QPainterPath edges;
    QPainterPath fades;
    QPainterPath flags = windingPath();
    const QFont numberFont = monospacedDigitsFont(9, FontWeight::bold);
    for (const SliceMarks::Mark& mark : layer.marks) {
        if (mark.fadeInX) {
            fades.moveTo(mark.x0, h);
            fades.lineTo(*mark.fadeInX, 0);
        }
        if (mark.fadeOutX) {
            fades.moveTo(*mark.fadeOutX, 0);
            fades.lineTo(mark.x1, h);
        }
        const double start = columnCentreAfter(mark.x0);
        edges.moveTo(start, 0);
        edges.lineTo(start, h);
        const double end = columnCentreBefore(mark.x1);
        edges.moveTo(end, 0);
        edges.lineTo(end, h);
        // Edges and fades are gathered before this test, so an undecorated layer loses only its
        // flags and numbers.
        if (!layer.decorated)
            continue;
        addFlag(flags, roundHalfAway(mark.x0), +1);
        addFlag(flags, roundHalfAway(mark.x1), -1);
        if (mark.x1 - mark.x0 > SliceMarks::numberMinWidth) {
            // Kept 10 points in from the view's left edge when the slice
            // starts left of it, so the number stays readable.
            drawTextAt(painter, QPointF(std::max(mark.x0, 0.0) + 10, 1), QString::number(mark.number),
                       numberFont, layer.accent);
        }
    }
    painter.strokePath(edges, pen(layer.accent, 1));
    painter.strokePath(fades, pen(withOpacity(layer.accent, 0.25), 1));
    painter.fillPath(flags, layer.accent);
}

} // namespace

std::vector<SliceMarks::Mark> SliceMarks::of(const AudioEditorModel& model, double width,
                                             const std::function<double(double)>& frameToX)
{
    std::vector<Mark> result;
    if (!model.slicerEnabled.get())
        return result;
    const std::vector<FrameRange>& slices = model.slices.get();
    const int64_t fadeIn = model.sliceFadeInSamples.get();
    const int64_t fadeOut = model.sliceFadeOutSamples.get();
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const FrameRange& slice = slices[i];
        const double x0 = frameToX(static_cast<double>(slice.lower));
        const double x1 = frameToX(static_cast<double>(slice.upper));
        // A slice that merely touches x = 0 or the width is kept.
        if (x1 < 0 || x0 > width)
            continue;
        const int64_t length = slice.upper - slice.lower;
        // Each fade is limited by itself, so the two may overlap. In a slice of 100 frames a
        // fade-in of 250 becomes 100 and its line spans the whole slice.
        const int64_t fi = std::min(fadeIn, length);
        const int64_t fo = std::min(fadeOut, length);
        Mark mark{static_cast<int64_t>(i) + 1, x0, x1, std::nullopt, std::nullopt};
        if (fi > 0)
            mark.fadeInX = frameToX(static_cast<double>(slice.lower + fi));
        if (fo > 0)
            mark.fadeOutX = frameToX(static_cast<double>(slice.upper - fo));
        result.push_back(mark);
    }
    return result;
}

void SliceMarks::paint(QPainter& painter, QSizeF size) const
{
    paintMarkLayer(painter, size, *this, paintBack, paintFront);
}

} // namespace zorv::ui
