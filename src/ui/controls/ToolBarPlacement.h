#pragma once

#include <vector>

namespace zorv::ui {

// The arithmetic of the two tool-bar layouts, apart from any widget, in whole
// points. Positions are relative to the bar's left edge; an item that does not
// fit is placed droppedOffset points to the left of that edge, out of sight,
// so it keeps its state and comes back unchanged when the bar grows.

inline constexpr int droppedOffset = -100000;

struct BarItemSize {
    int idealWidth = 0;
    int idealHeight = 0;
    // Slicer bar only: the smallest width the item accepts (at most idealWidth).
    int minWidth = 0;
    // Top bar: belongs to the right-hand group. Slicer bar: pinned to the right edge.
    bool flagged = false;
};

struct BarItemPlacement {
    bool shown = false;
    int x = 0;     // left edge
    int width = 0; // the width the item is given
};

// Left-hand group from the left edge, right-hand group ending at the right
// edge; when both do not fit with groupGap between them, whole right-hand
// items are dropped starting with the leftmost. The left group always stays.
std::vector<BarItemPlacement> placeTopBar(const std::vector<BarItemSize>& items, int width, int gap, int groupGap);

// The width the first `count` items take at their minimum widths; the gap
// before a trailing item that ends the run counts as trailingGap (never less
// than gap).
int slicerBarNeed(const std::vector<BarItemSize>& items, int count, int gap, int trailingGap);

// The longest leading run that fits at minimum widths is shown, grown in order
// toward the ideal widths by the spare width; the trailing item sits at the
// right edge and takes no room in the row.
std::vector<BarItemPlacement> placeSlicerBar(const std::vector<BarItemSize>& items, int width, int gap,
                                             int trailingGap);

// The width both layouts ask for without a proposal: the ideal widths, the
// gaps between them and the second gap (groupGap or trailingGap).
int barIdealWidth(const std::vector<BarItemSize>& items, int gap, int secondGap);

} // namespace zorv::ui
