#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace zorv::ui {

// The glyphs the editor draws itself instead of asking the desktop for
// symbol images, so they look the same everywhere.
struct EditorIcons {
    enum class Symbol {
        play,
        stop,
        undo,          // arrow.uturn.backward
        redo,          // arrow.uturn.forward
        cut,           // scissors
        copy,          // doc.on.doc
        paste,         // doc.on.clipboard
        zoomIn,        // plus.magnifyingglass
        zoomOut,       // minus.magnifyingglass
        magnifier,     // magnifyingglass
        stepper,       // chevron.up.chevron.down
        reveal,        // arrow.right.circle.fill
        clear,         // xmark.circle.fill
        back,          // chevron.left
        power,
        waveform,
        checked,       // checkmark.square.fill
    };

    // A symbol as tall as a font of `pixelSize` pixels draws its capitals.
    static QSizeF symbolSize(Symbol symbol, double pixelSize);
    // Draws `symbol` centred in `rect`, sized for `pixelSize`, in `color`.
    static void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, double pixelSize,
                            const QColor& color);

    // The loop toggle's glyph in its 14 × 11 frame: a rounded rectangle open
    // on its bottom edge, with an arrow head pointing left in the gap.
    static constexpr QSizeF loopIconSize{14, 11};
    static const QPainterPath& loopPath();
    static const QPainterPath& loopHeadPath();
    // The glyph centred in `rect`, always at its own size.
    static void paintLoopIcon(QPainter& painter, const QRectF& rect, const QColor& color);
};

} // namespace zorv::ui
