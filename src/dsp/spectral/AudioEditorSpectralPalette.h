#pragma once

#include <array>
#include <cstdint>

namespace zorv::AudioEditorSpectral {

struct PaletteColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

// The colour of each spectrogram level 0 ... 255 (dark blue through purple
// and orange to pale yellow), built once on first use.
const std::array<PaletteColor, 256>& palette();

} // namespace zorv::AudioEditorSpectral
