/*
 * Draws the brush as rings that stand out on light and dark parts of the spectrogram alike: the
 * white ring covers the middle of the wider black one, leaving a black edge 1 wide on either side.
 */
#include "ui/spectral/BrushOutline.h"

#include "ui/kit/ViewKit.h"

#include "editor/AudioEditorModel.h"

#include <QPainter>

namespace zorv::ui {

void BrushOutline::paintAt(QPainter& painter, QPointF centre, double diameter)
{
    painter.save();
    prepareCanvas(painter);
    painter.setBrush(Qt::NoBrush);
    const double r = diameter / 2;
    painter.setPen(pen(withOpacity(Qt::black, 0.55), 3));
    painter.drawEllipse(centre, r, r);
    painter.setPen(pen(withOpacity(Qt::white, 0.9), 1));
    painter.drawEllipse(centre, r, r);
    painter.setPen(pen(withOpacity(Qt::white, 0.35), 1));
    painter.drawEllipse(centre, r * 0.6, r * 0.6);
    painter.restore();
}

void BrushOutline::paint(QPainter& painter, QSizeF, const AudioEditorModel& model)
{
    // Both values are read before the test, so the observation covers the size even while no point
    // is set.
    const auto& point = model.spectralBrushPoint.get();
    const auto diameter = static_cast<double>(model.spectralBrushSize.get());
    if (!point)
        return;
    paintAt(painter, QPointF(point->x, point->y), diameter);
}

} // namespace zorv::ui
