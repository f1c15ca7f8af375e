#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace zorv::ui {

// The small left-right arrow shown in a badge on the cursor line while an
// end of the selection is dragged.
struct ResizeArrow {
    // The shaft along the rectangle's middle and two heads half its height
    // deep at 45 degrees: three open sub-paths.
    static QPainterPath path(const QRectF& rect);

    // The badge: a rounded rectangle (radius 3) of `background` (the theme's
    // "wave_cursor", its alpha kept) with the arrow stroked in white, 1.1
    // wide with round caps and joins, inset 4 points left and right and 3.5
    // top and bottom. The usual frame is badgeWidth × badgeHeight.
    static void paintBadge(QPainter& painter, const QRectF& frame, const QColor& background);

    static constexpr double badgeWidth = 22.0;
    static constexpr double badgeHeight = 12.0;
};

} // namespace zorv::ui
