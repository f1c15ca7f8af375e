/*
 * Builds the level-to-colour table by linear interpolation between fixed colour stops, once,
 * behind a function-local static.
 */
#include "dsp/spectral/AudioEditorSpectralPalette.h"

#include <cmath>

namespace zorv::AudioEditorSpectral {

namespace {

struct Stop {
    double position;
    double red, green, blue;
};

constexpr Stop stops[] = {
    {0.00, 0, 0, 4},       {0.15, 31, 12, 72},   {0.30, 85, 15, 109},
    {0.45, 136, 34, 106},  {0.60, 186, 54, 85},  {0.72, 227, 89, 51},
    {0.84, 249, 140, 10},  {0.93, 249, 201, 50}, {1.00, 252, 255, 164},
};
// Index of the last stop that begins a segment: level 255 also uses segment 7, with f = 1, so
// stops[k + 1] stays inside the array. It must follow the number of stops.
constexpr int lastSegment = 7;

uint8_t blend(double from, double to, double f)
{
    return static_cast<uint8_t>(std::round(from + (to - from) * f));
}

std::array<PaletteColor, 256> buildPalette()
{
    std::array<PaletteColor, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        int k = 0;
        for (int s = 0; s <= lastSegment; ++s) {
            if (stops[s].position <= t)
                k = s;
        }
        const Stop& a = stops[k];
        const Stop& b = stops[k + 1];
        // Level 128 has t = 0.502, between the stops at 0.45 and 0.60, so f is about 0.35 and red
        // becomes 136 + 50 x 0.35, rounded to 153.
        const double f = (t - a.position) / (b.position - a.position);
        table[static_cast<std::size_t>(i)] = {blend(a.red, b.red, f), blend(a.green, b.green, f),
                                              blend(a.blue, b.blue, f)};
    }
    return table;
}

} // namespace

const std::array<PaletteColor, 256>& palette()
{
    static const std::array<PaletteColor, 256> table = buildPalette();
    return table;
}

} // namespace zorv::AudioEditorSpectral
