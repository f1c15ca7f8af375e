/*
 * Fits a window, decorations included, into the usable area of a screen. apply finds the area for
 * the window's present place, has fit compute the new frame one axis at a time, and sets it only
 * if it differs.
 */
#include "ui/kit/ScreenFit.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zorv::ui::ScreenFit {
namespace {

// One side of the frame: its length and the place of its outer start (the
// decorations' edge) along an area from `areaStart` with `areaLength`.
struct Span {
    int start;
    int length;
};

Span fitSpan(Span outer, int decorations, int minimum, int areaStart, int areaLength)
{
    const int content = outer.length - decorations;
    const int room = areaLength - decorations;
    // The minimum wins over the room: with an area of 800, decorations of 20 and a minimum of 900,
    // an outer length of 1000 becomes 920, not 800.
    if (content > room)
        outer.length = std::max(room, minimum) + decorations;
    // Too long for the area even so: the start stays visible and the end hangs over. This case is
    // split off because std::clamp needs its lower bound not above its upper one.
    if (outer.length > areaLength)
        outer.start = areaStart;
    else
        outer.start = std::clamp(outer.start, areaStart, areaStart + areaLength - outer.length);
    return outer;
}

} // namespace

QRect fit(const QRect& frame, const QSize& minimum, const QMargins& decorations, const QRect& available)
{
    const QRect outer = frame.marginsAdded(decorations);
    const int across = decorations.left() + decorations.right();
    const int down = decorations.top() + decorations.bottom();
    const Span x = fitSpan({outer.x(), outer.width()}, across, minimum.width(), available.x(), available.width());
    const Span y = fitSpan({outer.y(), outer.height()}, down, minimum.height(), available.y(), available.height());
    return QRect(x.start, y.start, x.length, y.length).marginsRemoved(decorations);
}

QMargins decorations(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    // QRect's right and bottom lie one short of the true edge, but in both rectangles alike, so
    // the differences are exact.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

std::optional<QRect> availableArea(const QRect& frame, const QWidget& window)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    int overlap = 0;
    // The centre may lie on no screen, as for a window dragged mostly off the edge; then the
    // screen sharing the largest area with the frame is taken, the first one on a tie.
    if (!screen) {
        for (const QScreen* candidate : QGuiApplication::screens()) {
            const QRect shared = candidate->availableGeometry().intersected(frame);
            if (!shared.isEmpty() && shared.width() * shared.height() > overlap) {
                overlap = shared.width() * shared.height();
                screen = candidate;
            }
        }
    }
    if (!screen)
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

QScreen* mainScreen(const QWidget* except)
{
    // The excluded window does not decide, even when active; the pointer's screen comes next.
    if (const QWidget* active = QApplication::activeWindow(); active && active != except)
        if (QScreen* screen = active->screen())
            return screen;
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

QRect apply(QWidget& window, const QMargins& decorations)
{
    const QRect frame = window.geometry();
    const std::optional<QRect> area = availableArea(frame, window);
    if (!area)
        return frame;
    const QRect fitted = fit(frame, window.minimumSize(), decorations, *area);
    if (fitted != frame)
        window.setGeometry(fitted);
    // Read back rather than returning the fitted frame, since Qt holds a set geometry to the
    // window's size limits.
    return window.geometry();
}

} // namespace zorv::ui::ScreenFit
