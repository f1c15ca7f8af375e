/*
 * Computes a Hann window from its formula, the forms differing only in scale.
 */
#include "dsp/spectral/HannWindow.h"

#include <cmath>
#include <numbers>

namespace zorv {

std::vector<float> hannWindow(int n, HannForm form)
{
    if (n <= 0)
        return {};
    const double scale = form == HannForm::Normalized ? 0.8165 : 0.5;
    std::vector<float> window(static_cast<std::size_t>(n));
    // Dividing by n leaves out the closing zero: periodic with n = 4 gives 0, 0.5, 1, 0.5.
    for (int k = 0; k < n; ++k)
        window[static_cast<std::size_t>(k)] =
            static_cast<float>(scale * (1.0 - std::cos(2.0 * std::numbers::pi * k / n)));
    return window;
}

} // namespace zorv
