#pragma once

#include "dsp/slicer/AudioEditorSlicerMode.h"
#include "dsp/spectral/AudioEditorSpectralBrush.h"
#include "ui/controls/AudioEditorChoiceGroup.h"
#include "ui/kit/AudioEditorHelp.h"

#include <cstdint>
#include <vector>

namespace zorv::ui {

// The options of the editor's three choice groups.

// Transients, Silence, Grid.
std::vector<ChoiceOption<AudioEditorSlicer::Mode>> sliceModeOptions();
// One per division choice (2 ... 64), titled with the count.
std::vector<ChoiceOption<int64_t>> sliceDivisionOptions();
// Attenuate, Accentuate; the tips name the swap-brush shortcut through `help`.
std::vector<ChoiceOption<AudioEditorSpectral::Brush>> brushOptions(AudioEditorHelp help);

// The division group's segment width: the button height plus 6.
double divisionSegmentWidth(const AudioEditorLayout& layout);

} // namespace zorv::ui
