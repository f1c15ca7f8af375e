#pragma once

#include "dsp/eq/EqBandParam.h"
#include "dsp/eq/EqSettings.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zorv {

// One knob of the equaliser panel, and the mapping between the knob's
// position 0 ... 1 and its parameter: linear in dB for gains, logarithmic for
// frequencies (20 Hz ... 20 kHz) and Q (0.1 ... 10).
//
// Nodes are numbered -3 (output gain), -2 (high cut), -1 (low cut) and
// 0 ... 3 (the bands); `param` only means something for a band. A band
// number the settings do not hold is read as position 0 and changes nothing.
struct EqKnobID {
    static constexpr int64_t outputGainNode = -3;
    static constexpr int64_t highCutNode = -2;
    static constexpr int64_t lowCutNode = -1;

    int64_t node = 0;
    EqBandParam param = EqBandParam::freq;

    // The knob's position for the value `settings` hold.
    double normalized(const EqSettings& settings) const;
    // Writes the value of position `position` into `settings`: the exact
    // inverse of normalized(). Nothing is clamped here; that is left to
    // EqModel::set(), which the panel passes the result to.
    void apply(double position, EqSettings& settings) const;
    // Puts this knob's parameter back to its default; switches stay.
    void reset(EqSettings& settings) const;

    bool operator==(const EqKnobID&) const = default;
};

} // namespace zorv

template <>
struct std::hash<zorv::EqKnobID> {
    std::size_t operator()(const zorv::EqKnobID& id) const noexcept;
};
