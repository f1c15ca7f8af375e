#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

namespace zorv::ui {

// What some desktops do for every titled window and X11 window managers
// leave to the program: a window opens, or comes back, no larger than the
// available area of its screen (the screen less its panels and docks) and
// wholly inside it, the window manager's frame included. Frames are content
// rectangles in screen coordinates (device-independent pixels, so at any
// scale), as QWidget::geometry() gives them.
namespace ScreenFit {

// `frame` fitted to `available`, with `decorations` the window manager's
// frame around it. Each side that is longer than the room the area leaves
// shrinks to it, though never below `minimum` (a side already shorter than
// its minimum is left as it is); then the frame moves inside the area. A
// frame that does not fit even so puts the top-left corner of its
// decorations at the area's top-left corner, keeping its title bar in reach.
QRect fit(const QRect& frame, const QSize& minimum, const QMargins& decorations, const QRect& available);

// The window manager's frame around the window's content as far as it has
// reported it; none before the window was shown.
QMargins decorations(const QWidget& window);

// The available area of the screen `frame` is on: the one under its centre,
// else the one it overlaps most, else the window's own screen, else the
// primary one; none without a screen.
std::optional<QRect> availableArea(const QRect& frame, const QWidget& window);

// The screen the person works on, where a new window belongs: that of the
// active window other than `except`, else the one under the pointer, else the
// primary one; none without a screen.
QScreen* mainScreen(const QWidget* except = nullptr);

// Fits the window's frame, with `decorations` around it, to its screen; its
// minimum size is the window's. Answers the frame the window has then.
QRect apply(QWidget& window, const QMargins& decorations);

} // namespace ScreenFit
} // namespace zorv::ui
