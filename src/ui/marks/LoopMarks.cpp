/*
 * Turns the model's edited loop into x positions and paints them as a back or a front layer. of()
 * does the reading and mapping; paint() works from the stored values alone, so a layer can be
 * compared and drawn without going back to the model.
 */
#include "ui/marks/LoopMarks.h"

#include "ui/kit/FrameMapping.h"
#include "ui/kit/ViewKit.h"
#include "ui/marks/MarkLayer.h"

#include "editor/AudioEditorModel.h"

#include <QPainter>

namespace zorv::ui {

namespace {

void paintBack(QPainter& painter, QSizeF size, const LoopMarks& layer)
{
    const LoopMarks::Marks& m = layer.marks;
    const double h = size.height();
    painter.fillRect(QRectF(m.x0, 0, m.x1 - m.x0, h), withOpacity(layer.accent, 0.1));
    QPainterPath diagonals;
    if (m.fadeX) {
        painter.fillRect(QRectF(*m.fadeX, 0, m.x1 - *m.fadeX, h), withOpacity(layer.accent, 0.14));
        // This line falls across the crossfade before the loop end, and the one below rises across
        // the same number of frames before the loop start. Both stop one point short of the top
        // and bottom.
        diagonals.moveTo(*m.fadeX, 1);
        diagonals.lineTo(m.x1, h - 1);
    }
    if (m.sourceX) {
        painter.fillRect(QRectF(*m.sourceX, 0, m.x0 - *m.sourceX, h), withOpacity(layer.accent, 0.08));
        diagonals.moveTo(*m.sourceX, h - 1);
        diagonals.lineTo(m.x0, 1);
    }
    // Without a crossfade the path is empty and nothing is stroked.
    painter.strokePath(diagonals, dashedPen(withOpacity(layer.accent, 0.6), 1, 3, 3));
}

void paintBadge(QPainter& painter, const QRectF& badge, const QString& letter, const LoopMarks& layer)
{
    QPainterPath shape;
    shape.addRoundedRect(badge, 2, 2);
    painter.fillPath(shape, layer.accent);
    drawTextCentred(painter, badge, letter, font(9, FontWeight::bold), layer.accentText);
}

void paintFront(QPainter& painter, QSizeF size, const LoopMarks& layer)
{
    const LoopMarks::Marks& m = layer.marks;
    const double h = size.height();
    // A loop end at or beyond the right edge leaves nothing to dim; the rectangle's width would be
    // zero or negative.
    if (size.width() > m.x1)
        painter.fillRect(QRectF(m.x1, 0, size.width() - m.x1, h), withOpacity(layer.dim, 0.5));
    QPainterPath edges;
    edges.moveTo(columnCentreAfter(m.x0), 0);
    edges.lineTo(columnCentreAfter(m.x0), h);
    edges.moveTo(columnCentreBefore(m.x1), 0);
    edges.lineTo(columnCentreBefore(m.x1), h);
    painter.strokePath(edges, pen(layer.accent, 1));
    if (!layer.decorated)
        return;
    const double s = LoopMarks::badgeSize;
    paintBadge(painter, QRectF(roundHalfAway(m.x0), 0, s, s), QStringLiteral("S"), layer);
    // Shifted left by its own size so that the badge ends at the loop end: an end at 200 puts it
    // from 187 to 200.
    paintBadge(painter, QRectF(roundHalfAway(m.x1) - s, 0, s, s), QStringLiteral("E"), layer);
}

} // namespace

std::optional<LoopMarks::Marks> LoopMarks::of(const AudioEditorModel& model,
                                              const std::function<double(double)>& frameToX)
{
    if (!model.editLoopEnabled.get())
        return std::nullopt;
    const std::optional<FrameRange> loop = model.shownLoop();
    if (!loop)
        return std::nullopt;
    const int64_t crossfade = model.loopCrossfadeFrames();
    Marks marks{frameToX(static_cast<double>(loop->lower)), frameToX(static_cast<double>(loop->upper)),
                std::nullopt, std::nullopt};
    if (crossfade > 0) {
        // For a loop from frame 1000 to 5000 with a crossfade of 200, fadeX maps frame 4800 and
        // sourceX frame 800.
        marks.fadeX = frameToX(static_cast<double>(loop->upper - crossfade));
        marks.sourceX = frameToX(static_cast<double>(loop->lower - crossfade));
    }
    return marks;
}

void LoopMarks::paint(QPainter& painter, QSizeF size) const
{
    paintMarkLayer(painter, size, *this, paintBack, paintFront);
}

} // namespace zorv::ui
