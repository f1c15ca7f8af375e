#pragma once

#include "dsp/spectral/AudioEditorSpectralMask.h"
#include "dsp/spectral/AudioEditorSpectralGeometry.h"

#include <optional>
#include <string>
#include <string_view>

namespace zorv::tool {

// Paints the MASK-JSON of `zorv-codec paint` onto `mask` (rectangles first,
// then the strokes in order); returns the columns it changed, nothing when
// none. Throws std::invalid_argument naming the fault.
std::optional<AudioEditorSpectral::ColumnRange> paintMaskJson(std::string_view json,
                                                              AudioEditorSpectral::Mask& mask);

// The usage lines describing MASK-JSON.
std::string maskJsonUsage();

} // namespace zorv::tool
