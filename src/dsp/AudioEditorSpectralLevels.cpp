/*
 * Maps band magnitudes to byte levels by a logarithmic formula and builds the table that replaces
 * it in lookups. The constructor bisects the formula for the thresholds, then derives the buckets
 * and their base levels from them, so that order matters.
 */
#include "dsp/AudioEditorSpectralLevels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zorv::AudioEditorSpectral {

namespace {

// The smallest magnitude whose level is at least k (1 ... 255), by bisection
// over the bit patterns of the floats from 0 to 1 (level 255).
float levelThreshold(int k)
{
    uint32_t low = 0;
    uint32_t high = std::bit_cast<uint32_t>(1.0f);
    // Non-negative floats sort like their bit patterns; low stays under level k and high at or
    // above it until they are neighbours.
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        if (levelOfMagnitude(std::bit_cast<float>(mid)) >= k)
            high = mid;
        else
            low = mid;
    }
    return std::bit_cast<float>(high);
}

} // namespace

uint8_t levelOfMagnitude(float v)
{
    // With 1e-7f as the first argument, max drops a NaN, which then gives 0. A v of 0.01 is -40
    // dB: 80 / 120 x 255 = 170.
    const float level = (20.0f * std::log10(std::max(1e-7f, v)) + 120.0f) / 120.0f * 255.0f;
    if (!(level > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::round(std::min(level, 255.0f)));
}

const LevelTable& LevelTable::shared()
{
    static const LevelTable table;
    return table;
}

LevelTable::LevelTable()
{
    thresholds_.fill(std::numeric_limits<float>::infinity());
    thresholds_[0] = 0.0f;
    for (int k = 1; k <= 255; ++k)
        thresholds_[static_cast<std::size_t>(k)] = levelThreshold(k);

    const auto first = thresholds_.begin() + 1, last = thresholds_.begin() + 256;
    lowestBits_ = std::bit_cast<uint32_t>(*first) >> bucketShift << bucketShift;
    highestBits_ = std::bit_cast<uint32_t>(*(last - 1));
    const uint32_t count = ((highestBits_ - lowestBits_) >> bucketShift) + 1;
    bases_.resize(count);
    for (uint32_t b = 0; b < count; ++b) {
        const float start = std::bit_cast<float>(lowestBits_ + (b << bucketShift));
        const float end = std::bit_cast<float>(lowestBits_ + ((b + 1) << bucketShift));
        // A threshold equal to start counts as reached, one equal to end falls to the next bucket;
        // next - first is thus the level at start.
        const auto next = std::upper_bound(first, last, start);
        if (std::lower_bound(next, last, end) - next > 2)
            throw std::logic_error("LevelTable: more than two levels in one bucket");
        bases_[b] = static_cast<uint8_t>(next - first);
    }
}

} // namespace zorv::AudioEditorSpectral
