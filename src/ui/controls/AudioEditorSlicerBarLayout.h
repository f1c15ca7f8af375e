#pragma once

#include "ui/controls/ToolBarLayout.h"

namespace zorv::ui {

// The slicer and spectral bars: items in a row from the left, one item pinned
// to the right edge. The longest leading run that fits at minimum widths is
// shown and grown toward the ideal widths in order; the rest is dropped.
class AudioEditorSlicerBarLayout final : public ToolBarLayout {
public:
    explicit AudioEditorSlicerBarLayout(QWidget* parent = nullptr);

    int trailingGap() const { return trailingGap_; }
    void setTrailingGap(int trailingGap);

    // With trailing true the widget is pinned to the bar's right edge.
    void addWidget(QWidget* widget, bool trailing = false) { addFlagged(widget, trailing); }

protected:
    int secondGap() const override { return trailingGap_; }
    std::vector<BarItemPlacement> place(const std::vector<BarItemSize>& items, int width) const override;

private:
    int trailingGap_ = 0;
};

} // namespace zorv::ui
