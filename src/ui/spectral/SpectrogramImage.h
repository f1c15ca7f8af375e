#pragma once

#include "dsp/spectral/AudioEditorSpectralAnalysis.h"
#include "dsp/spectral/AudioEditorSpectralMask.h"

#include <QImage>
#include <QSizeF>

#include <cstdint>

class QPainter;

namespace zorv::ui {

// The spectrogram of a window of frames with the brush's gain mask laid in:
// one pixel per point of the area (its size rounded up), the highest band at
// the top, every cell coloured through the spectral palette from its level
// plus its gain in dB. An attenuated cell never goes darker than 30 % of its
// unedited colour, channel by channel.
struct SpectrogramImage {
    const AudioEditorSpectral::Analysis& analysis;
    const AudioEditorSpectral::Mask& mask;
    int64_t columnFrames = 1;
    double start = 0.0;  // the frame at the left edge
    double length = 0.0; // frames across the area

    // A null image when there is nothing to draw: an empty area, column
    // counts of analysis and mask that differ, storage of the wrong size or
    // a window of no length.
    QImage build(QSizeF size) const;

    // The image stretched into (0, 0, size) with smooth sampling.
    static void paint(QPainter& painter, QSizeF size, const QImage& image);

    // Palette index of a level in dB: −100 dB and below 0, −10 dB and above 255.
    static int paletteIndex(float db);
};

} // namespace zorv::ui
