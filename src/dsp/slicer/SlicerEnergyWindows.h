#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zorv::AudioEditorSlicer::detail {

// Window means over one per-hop energy array, each costing two lookups in
// prefix sums: the attack-window level starting at every hop, and the
// background before a hop (hops before the start count at the floor level).
struct EnergyWindows {
    EnergyWindows(std::span<const float> values, int64_t attack, int64_t background);

    int64_t n = 0;
    int64_t attack = 1;
    int64_t background = 1;
    std::vector<double> sums;  // n + 1 prefix sums, starting with 0
    std::vector<double> level; // per hop: the mean over the attack window (shortened at the end)
    double floor = 1e-13;      // the 10th-percentile level, at least 1e-13
    double loudest = 0.0;      // the highest level, 0 when there are no hops

    // The mean of the `background` values before hop i.
    double before(int64_t i) const;
};

} // namespace zorv::AudioEditorSlicer::detail
