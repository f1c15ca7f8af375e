/*
 * Supplies the slicer bar's placement rule to ToolBarLayout by handing the item sizes, width and
 * both gaps to placeSlicerBar().
 */
#include "ui/controls/AudioEditorSlicerBarLayout.h"

namespace zorv::ui {

AudioEditorSlicerBarLayout::AudioEditorSlicerBarLayout(QWidget* parent)
    : ToolBarLayout(parent)
{
}

void AudioEditorSlicerBarLayout::setTrailingGap(int trailingGap)
{
    trailingGap_ = trailingGap;
    // Discards cached layout results that used the old gap.
    invalidate();
}

std::vector<BarItemPlacement> AudioEditorSlicerBarLayout::place(const std::vector<BarItemSize>& items,
                                                                int width) const
{
    return placeSlicerBar(items, width, gap(), trailingGap_);
}

} // namespace zorv::ui
