#pragma once

#include "dsp/eq/EqAnalyzer.h"
#include "dsp/eq/EqKnobID.h"
#include "dsp/eq/EqSettings.h"

#include <QSizeF>

#include <cstdint>
#include <optional>

class QPainter;

namespace zorv {

struct EqTheme;

// Everything the response graph shows, read from the model for one paint.
struct EqGraphScene {
    EqSettings settings;
    double dbRange = 20;
    double sampleRate = 48000;
    std::optional<int64_t> activeNode;
    std::optional<EqKnobID> hoverKnob;
    // The spectra behind the curves; none draws no washes.
    const EqAnalyzer* analyzer = nullptr;
};

// Paints the response graph into `size` (graph area and dB ruler of
// `rulerWidth` on its right), clipped to it, back to front: background, grid
// and frequency labels, analyser washes, curves, handles, ruler, readout.
void paintEqGraph(QPainter& painter, QSizeF size, const EqGraphScene& scene, const EqTheme& theme,
                  double rulerWidth);

} // namespace zorv
