#pragma once

#include "dsp/spectral/AudioEditorSpectralGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorv::AudioEditorSpectral {

// Band b's magnitude restated from its definition over one column's squared
// bin magnitudes: the peak of the bins the band covers, or for a band
// narrower than a bin the value between its two neighbouring bins.
inline float referenceBand(const std::vector<float>& power, int b, int64_t rate, int64_t n)
{
    const double binHz = std::max<double>(1.0, static_cast<double>(rate)) / static_cast<double>(n);
    const int64_t half = n / 2;
    const float scale = 2.0f / static_cast<float>(n);
    const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(bandFrequency(b - 0.5, rate) / binHz)));
    const int64_t hi = std::min<int64_t>(half, static_cast<int64_t>(std::floor(bandFrequency(b + 0.5, rate) / binHz)));
    if (hi >= lo)
        return std::sqrt(*std::max_element(power.begin() + lo, power.begin() + hi + 1)) * scale;
    const double centre = bandFrequency(b, rate) / binHz;
    const int64_t j = std::min<int64_t>(half - 1, static_cast<int64_t>(centre));
    const float a = std::sqrt(power[static_cast<std::size_t>(j)]) * scale;
    const float c = std::sqrt(power[static_cast<std::size_t>(j + 1)]) * scale;
    return a + (c - a) * static_cast<float>(centre - static_cast<double>(j));
}

} // namespace zorv::AudioEditorSpectral
