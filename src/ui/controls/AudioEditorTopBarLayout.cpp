/*
 * Hands the items, the width and both gaps to placeTopBar, and invalidates the layout when the
 * group gap changes.
 */
#include "ui/controls/AudioEditorTopBarLayout.h"

namespace zorv::ui {

AudioEditorTopBarLayout::AudioEditorTopBarLayout(QWidget* parent)
    : ToolBarLayout(parent)
{
}

void AudioEditorTopBarLayout::setGroupGap(int groupGap)
{
    groupGap_ = groupGap;
    invalidate();
}

std::vector<BarItemPlacement> AudioEditorTopBarLayout::place(const std::vector<BarItemSize>& items, int width) const
{
    return placeTopBar(items, width, gap(), groupGap_);
}

} // namespace zorv::ui
