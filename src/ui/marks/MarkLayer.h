#pragma once

#include "ui/kit/ViewKit.h"

#include <QPainter>
#include <QSizeF>

namespace zorv::ui {

// Paints a layer of marks over the waveform: its front or its back, as
// `layer.front` says, on a canvas prepared as every layer's is, leaving the
// painter as it was.
template <typename Layer>
void paintMarkLayer(QPainter& painter, QSizeF size, const Layer& layer,
                    void (*paintBack)(QPainter&, QSizeF, const Layer&),
                    void (*paintFront)(QPainter&, QSizeF, const Layer&))
{
    painter.save();
    prepareCanvas(painter);
    (layer.front ? paintFront : paintBack)(painter, size, layer);
    painter.restore();
}

} // namespace zorv::ui
