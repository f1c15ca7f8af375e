#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Where a document's side panel sits over its document window, and the text
// that remembers it: "dx dy w h", each a whole number, dx the panel's left
// edge minus the window's, dy the panel's top edge below the window's top
// edge, w and h the panel's size. All rectangles are content rectangles in
// screen coordinates (y grows downwards), as NamedWindowFrame keeps them.
namespace PanelFrame {

struct Offset {
    double dx = 0;
    double dy = 0;
    double w = 0;
    double h = 0;
    bool operator==(const Offset&) const = default;
};

// Numbers beyond this size (in either direction) are no frame of any screen:
// a saved text holding one is ignored as a whole.
inline constexpr double maxMagnitude = 100000;

// The four numbers of a saved text: its pieces between spaces (empty pieces
// dropped), those that read as finite decimal numbers kept and the others
// skipped. None unless exactly four numbers remain, all within maxMagnitude.
std::optional<Offset> parse(std::string_view saved);

// The saved text of a panel's frame over its parent's ("%.0f" numbers).
std::string format(const QRect& panel, const QRect& parent);

struct Placement {
    QSize defaultSize;
    QSize minimumSize;
};

// The panel's frame over `parent`: by default 30 in from the parent's right
// edge with its bottom 40 above the parent's bottom, at the default size;
// from the saved text when it gives four numbers, its size raised to the
// minimum (the default size is not). Then moved inside `available` (the
// screen's available geometry) when there is one; a panel larger than it
// keeps its right and top edges inside.
QRect place(const QRect& parent, const Placement& sizes, std::optional<std::string_view> saved,
            std::optional<QRect> available);

} // namespace PanelFrame
} // namespace zorv
