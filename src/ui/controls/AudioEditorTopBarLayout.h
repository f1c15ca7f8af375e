#pragma once

#include "ui/controls/ToolBarLayout.h"

namespace zorv::ui {

// The top bar: a left-hand group flush left, a right-hand group flush right.
// When the bar is too narrow for both with groupGap between them, whole
// right-hand items are dropped, leftmost first; the left group always stays
// (and runs past the right edge when it alone is too wide).
class AudioEditorTopBarLayout final : public ToolBarLayout {
public:
    explicit AudioEditorTopBarLayout(QWidget* parent = nullptr);

    int groupGap() const { return groupGap_; }
    void setGroupGap(int groupGap);

    // The widget joins the left-hand group, or the right-hand one with right true.
    void addWidget(QWidget* widget, bool right = false) { addFlagged(widget, right); }

protected:
    int secondGap() const override { return groupGap_; }
    std::vector<BarItemPlacement> place(const std::vector<BarItemSize>& items, int width) const override;

private:
    int groupGap_ = 0;
};

} // namespace zorv::ui
