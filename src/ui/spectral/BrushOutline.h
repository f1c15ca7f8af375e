#pragma once

#include <QPointF>
#include <QSizeF>

class QPainter;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The spectral brush's circle at the pointer: black at 0.55 (3 wide) under
// white at 0.9 (1 wide), and an inner circle of 0.6 × the diameter in white
// at 0.35. Drawn over the spectrogram, taking no pointer input.
struct BrushOutline {
    // The outline of a brush of `diameter` points centred on `centre`.
    static void paintAt(QPainter& painter, QPointF centre, double diameter);
    // The model's brush outline: nothing while its brush point is unset.
    // Reads spectralBrushPoint and spectralBrushSize through observation.
    static void paint(QPainter& painter, QSizeF size, const AudioEditorModel& model);
};

} // namespace zorv::ui
