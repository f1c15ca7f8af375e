/*
 * Turns one energy array into prefix sums, then derives the attack-window means, their floor and
 * their peak from them. The constructor does all the work, so `before` only reads the finished
 * fields.
 */
#include "dsp/slicer/SlicerEnergyWindows.h"

#include <algorithm>

namespace zorv::AudioEditorSlicer::detail {

EnergyWindows::EnergyWindows(std::span<const float> values, int64_t attackHops, int64_t backgroundHops)
    : n(static_cast<int64_t>(values.size()))
    , attack(std::max<int64_t>(1, attackHops))
    , background(std::max<int64_t>(1, backgroundHops))
    , sums(values.size() + 1, 0.0)
    , level(values.size())
{
    for (int64_t i = 0; i < n; ++i)
        sums[static_cast<std::size_t>(i + 1)] = sums[static_cast<std::size_t>(i)] + values[static_cast<std::size_t>(i)];
    for (int64_t i = 0; i < n; ++i) {
        // Near the end the window shrinks: with n = 10 and attack = 4, hop 8 averages 2 values.
        // Since attack is at least 1, end - i is never zero.
        const int64_t end = std::min(i + attack, n);
        level[static_cast<std::size_t>(i)] =
            (sums[static_cast<std::size_t>(end)] - sums[static_cast<std::size_t>(i)]) / static_cast<double>(end - i);
    }
    if (n == 0)
        return;
    // The element a full sort would put at count / 10, found without sorting.
    std::vector<double> ordered = level;
    const auto tenth = ordered.begin() + n / 10;
    std::nth_element(ordered.begin(), tenth, ordered.end());
    floor = std::max(1e-13, *tenth);
    loudest = *std::max_element(level.begin(), level.end());
}

double EnergyWindows::before(int64_t i) const
{
    // With background = 8 and i = 3, five hops count at the floor and three are real; the divisor
    // stays 8.
    const double padded = static_cast<double>(std::max<int64_t>(background - i, 0)) * floor;
    const double inside =
        sums[static_cast<std::size_t>(std::clamp<int64_t>(i, 0, n))] -
        sums[static_cast<std::size_t>(std::clamp<int64_t>(i - background, 0, n))];
    return (padded + inside) / static_cast<double>(background);
}

} // namespace zorv::AudioEditorSlicer::detail
