/*
 * Divides the editor view into stacked slots and centres panels over it, as functions of their
 * arguments without shared state. The slots with heights from the layout are subtracted from the
 * view first and the body takes what remains. A running y then places the slots from top to
 * bottom, so each depends on the heights above it.
 */
#include "ui/view/AudioEditorShellGeometry.h"

#include <algorithm>

namespace zorv::ui {

AudioEditorModeBar modeBarFor(bool slicerEnabled, bool spectralEnabled)
{
    if (spectralEnabled)
        return AudioEditorModeBar::spectral;
    return slicerEnabled ? AudioEditorModeBar::slicer : AudioEditorModeBar::none;
}

AudioEditorShellFrames shellFrames(const AudioEditorLayout& layout, QSizeF view, AudioEditorModeBar modeBar)
{
    const double w = view.width();
    // Slicer and spectral bars share the same height.
    const double modeBarHeight = modeBar == AudioEditorModeBar::none ? 0.0 : layout.slicerBarHeight;
    const double overviewHeight = std::max(0.0, layout.overviewHeight);
    // With a top bar of 40, no mode bar, an overview of 50 and a status bar of 20, a view 600 high
    // leaves 490 for the body. One 100 high would leave -10, so the body gets 1 and the status bar
    // starts at 91.
    const double bodyHeight = std::max(
        1.0, view.height() - (layout.topBarHeight + modeBarHeight) - overviewHeight - layout.statusBarHeight);

    AudioEditorShellFrames frames;
    frames.modeBar = modeBar;
    frames.topBar = QRectF(0, 0, w, layout.topBarHeight);
    frames.topBarRow = QRectF(layout.sideMargin, (layout.topBarHeight - layout.buttonHeight) / 2,
                              std::max(0.0, w - 2 * layout.sideMargin), layout.buttonHeight);

    double y = layout.topBarHeight;
    if (modeBarHeight > 0)
        frames.modeBarSlot = QRectF(0, y, w, modeBarHeight);
    y += modeBarHeight;

    // A negative layout height was raised to 0 above, so it also counts as no overview, and y does
    // not move.
    if (overviewHeight > 0) {
        frames.overviewSlot = QRectF(0, y, w, overviewHeight);
        frames.overviewStrip = QRectF(layout.levelRulerWidth, y, std::max(1.0, w - layout.levelRulerWidth),
                                      std::max(0.0, overviewHeight - 1));
    }
    y += overviewHeight;

    frames.body = QRectF(0, y, w, bodyHeight);
    frames.waveArea = QRectF(layout.levelRulerWidth, y + layout.timeRulerHeight,
                             std::max(1.0, w - layout.levelRulerWidth),
                             std::max(1.0, bodyHeight - layout.timeRulerHeight));
    y += bodyHeight;

    frames.statusBar = QRectF(0, y, w, layout.statusBarHeight);
    return frames;
}

QRectF centredPanel(QSizeF view, QSizeF panel)
{
    // A panel larger than the view overhangs equally on both sides: 400 wide in a 300-wide view
    // starts at -50.
    return QRectF((view.width() - panel.width()) / 2, (view.height() - panel.height()) / 2, panel.width(),
                  panel.height());
}

} // namespace zorv::ui
