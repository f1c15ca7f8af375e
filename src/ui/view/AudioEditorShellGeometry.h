#pragma once

#include "ui/kit/AudioEditorLayout.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace zorv::ui {

// Which bar sits in the mode-bar slot under the top bar.
enum class AudioEditorModeBar { none, slicer, spectral };

// Where the editor view's slots go in a view of a given size, top to bottom:
// top bar, mode bar, overview strip, editor body, status bar. Rectangles are
// in the view's coordinates (origin top left, y down).
struct AudioEditorShellFrames {
    AudioEditorModeBar modeBar = AudioEditorModeBar::none;
    // The top bar's slot (W × topBarHeight at the top) and the row of its
    // controls inside it: inset by sideMargin, buttonHeight high, centred.
    QRectF topBar;
    QRectF topBarRow;
    // The mode bar's slot; absent without a mode bar.
    std::optional<QRectF> modeBarSlot;
    // The overview slot and the strip inside it (levelRulerWidth from the
    // left, one point less high); both absent when overviewHeight is 0.
    std::optional<QRectF> overviewSlot;
    std::optional<QRectF> overviewStrip;
    // The editor body (at least 1 high) and, inside it, the wave area: right
    // of the level ruler, below the time ruler, each side at least 1.
    QRectF body;
    QRectF waveArea;
    // Directly below the body; in a window lower than the fixed slots it runs
    // past the bottom.
    QRectF statusBar;
};

// Spectral mode wins when both modes report on.
AudioEditorModeBar modeBarFor(bool slicerEnabled, bool spectralEnabled);

AudioEditorShellFrames shellFrames(const AudioEditorLayout& layout, QSizeF view, AudioEditorModeBar modeBar);

// A panel of `panel` size centred in a view of `view` size.
QRectF centredPanel(QSizeF view, QSizeF panel);

} // namespace zorv::ui
