#pragma once

#include "ui/buttons/EditorButton.h"

namespace zorv::ui {

// The loop panel's button labels that are not plain titles.
namespace LoopPanelLabels {

// A chevron pointing left (earlier, previous) or right (later, next), bold.
EditorButtonLabel chevron(bool pointsLeft, double pixelSize);
// The joint button's label: a stop square while playing, else a play
// triangle, 5 points, then "Joint" in the semibold button font.
EditorButtonLabel joint(bool playing, double pixelSize);

inline constexpr double jointGap = 5.0;

} // namespace LoopPanelLabels

} // namespace zorv::ui
