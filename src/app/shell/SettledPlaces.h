#pragma once

#include <QMargins>
#include <QRect>

#include <vector>

class QWidget;

namespace zorv {

// Where other windows will stay, for placing a new one off them. While
// several files open at once, the windows come faster than the window
// manager frames them: one made a moment ago may not be shown yet, or be
// shown without its frame, and its screen fit moves it once the frame comes.
// Its place is then where that fit will put it, not where it is now.
namespace SettledPlaces {

// The content rectangles of `windows`, each as its screen fit leaves it: a
// framed window's own, an unframed one's fitted to its screen with
// `decorations` (those of a framed window, which its own will be).
std::vector<QRect> of(const std::vector<QWidget*>& windows, const QMargins& decorations);

} // namespace SettledPlaces
} // namespace zorv
