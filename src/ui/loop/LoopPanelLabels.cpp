/*
 * Builds button labels as pairs of closures, one that measures the label and one that paints it
 * into a given rectangle and colour. Both capture their values by copy, so they stay valid after
 * the call that made them.
 */
#include "ui/loop/LoopPanelLabels.h"

#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace zorv::ui {

EditorButtonLabel LoopPanelLabels::chevron(bool pointsLeft, double pixelSize)
{
    using Symbol = EditorIcons::Symbol;
    if (pointsLeft)
        return EditorButtonLabel::symbol(Symbol::back, pixelSize);
    // The right chevron is the left one mirrored about its centre.
    return {[pixelSize] { return EditorIcons::symbolSize(Symbol::back, pixelSize); },
            [pixelSize](QPainter& painter, const QRectF& rect, const QColor& color) {
                painter.save();
                // Together the two steps map x to 2c − x, c being the rectangle's centre, because
                // the painter applies the later call to the coordinates first. In a rectangle from
                // 10 to 20, x = 10 lands on 20, so the mirrored symbol stays in place.
                painter.translate(rect.center().x() * 2, 0);
                painter.scale(-1, 1);
                EditorIcons::paintSymbol(painter, Symbol::back, rect, pixelSize, color);
                painter.restore();
            }};
}

EditorButtonLabel LoopPanelLabels::joint(bool playing, double pixelSize)
{
    const auto symbol = playing ? EditorIcons::Symbol::stop : EditorIcons::Symbol::play;
    const QFont face = font(pixelSize, FontWeight::semibold);
    const QString text = QStringLiteral("Joint");
    const QSizeF icon = EditorIcons::symbolSize(symbol, pixelSize);
    const double textW = textWidth(face, text);
    const double textH = QFontMetricsF(face).height();
    return {[=] { return QSizeF(icon.width() + jointGap + textW, std::max(icon.height(), textH)); },
            [=](QPainter& painter, const QRectF& rect, const QColor& color) {
                // Centres icon, gap and text as one group: with widths 10, 5 and 25 it starts 20
                // points left of the centre.
                const double left = rect.center().x() - (icon.width() + jointGap + textW) / 2;
                EditorIcons::paintSymbol(painter, symbol, QRectF(left, rect.top(), icon.width(), rect.height()),
                                         pixelSize, color);
                drawTextCentred(painter, QRectF(left + icon.width() + jointGap, rect.top(), textW, rect.height()),
                                text, face, color);
            }};
}

} // namespace zorv::ui
