#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace zorv {

// A low or high cut: switched in or not, and its corner frequency in hertz.
struct EqCut {
    bool on = false;
    double freqHz = 0;

    // Q of each second-order stage: the low cut is a sixth-order Butterworth
    // high-pass (36 dB per octave), the high cut a fourth-order Butterworth
    // low-pass (24 dB per octave).
    static constexpr std::array<double, 3> lowCutStageQs{0.5176380902050415, 0.7071067811865476, 1.9318516525781366};
    static constexpr std::array<double, 2> highCutStageQs{0.541196100146197, 1.3065629648763766};

    bool operator==(const EqCut&) const = default;
};

// One of the four bands: a shelf corner or a peak centre, its gain and its Q.
struct EqBand {
    bool on = false;
    double freqHz = 0;
    double gainDb = 0;
    double q = 0;

    bool operator==(const EqBand&) const = default;
};

// The equaliser as the user edits it and the document keeps it. A default
// constructed value is the neutral settings: no output gain, both cuts off
// (30 Hz and 16 kHz) and the four default bands, all off.
//
// Equality compares every field as a number (so -0 equals 0 and a NaN equals
// nothing); the hash below agrees with it.
struct EqSettings {
    static constexpr std::array<double, 4> defaultFreqs{100, 200, 1000, 5000};
    static constexpr std::array<EqBand, 4> defaultBands{{
        {false, defaultFreqs[0], 0, 0.707},
        {false, defaultFreqs[1], 0, 1.0},
        {false, defaultFreqs[2], 0, 1.0},
        {false, defaultFreqs[3], 0, 0.707},
    }};
    // A peak band's Q is scaled by this before its section is designed, so
    // that the user's Q 1 is the one-octave-ish peak users expect. It is one
    // unit in the last place below the double nearest to 1/sqrt(2).
    static constexpr double peakQToRbj = 0.7071067811865475;

    // The limits every edit is held to (the panel's clamping step).
    static constexpr double minGainDb = -12, maxGainDb = 12;
    static constexpr double minFreqHz = 20, maxFreqHz = 20000;
    static constexpr double minBandGainDb = -20, maxBandGainDb = 20;
    static constexpr double minQ = 0.1, maxQ = 10;

    double gainDb = 0;
    EqCut lowCut{false, 30};
    EqCut highCut{false, 16000};
    // Index 0 is the low shelf, 1 and 2 the peaks, 3 the high shelf. Every
    // value the system builds holds exactly four.
    std::vector<EqBand> bands{defaultBands.begin(), defaultBands.end()};

    // True when applying these settings changes nothing: no output gain,
    // both cuts off and no band that is on with a gain (a NaN counts as a gain).
    bool isTransparent() const;

    // A copy with every number held to its range; a value that is not finite
    // first becomes its neutral value (gains 0 dB, frequencies 1000 Hz, Q 0.707).
    // Switches and the number of bands pass through unchanged.
    EqSettings clamped() const;

    bool operator==(const EqSettings&) const = default;
};

} // namespace zorv

// Hashes feed the fields in the order equality compares them, with -0 as 0.
template <>
struct std::hash<zorv::EqCut> {
    std::size_t operator()(const zorv::EqCut& cut) const noexcept;
};
template <>
struct std::hash<zorv::EqBand> {
    std::size_t operator()(const zorv::EqBand& band) const noexcept;
};
template <>
struct std::hash<zorv::EqSettings> {
    std::size_t operator()(const zorv::EqSettings& settings) const noexcept;
};
