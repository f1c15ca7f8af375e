#pragma once

#include <array>
#include <string>
#include <vector>

namespace zorv {

// The geometry of the equaliser panel's response graph: frequency runs
// logarithmically from 20 Hz (x = 0) to 20 kHz (x = width); level linearly
// from +dbRange (y = 0) to -dbRange (y = height), 0 dB in the middle.
struct EqGrid {
    double width = 0;
    double height = 0;
    double dbRange = 20;

    // The ranges the panel's range button steps through.
    static constexpr std::array<double, 4> dbRanges{6, 12, 20, 30};
    // The frequencies of the labelled vertical lines.
    static constexpr std::array<double, 13> labeledHz{20, 30, 50, 100, 200, 300, 500, 1000, 2000, 3000, 5000, 10000, 20000};

    double xForHz(double hz) const;
    double hzForX(double x) const;
    double yForDb(double db) const;

    // The horizontal lines other than 0 dB: +step, -step, +2 step, -2 step ...
    // below the range, the step growing with the range.
    std::vector<double> dbLines() const;
    // The unlabelled vertical lines: 2 ... 9 times each decade, 20 Hz ... 20 kHz,
    // without the labelled ones.
    static std::vector<double> minorHz();

    // A grid line's label: "20", "500", "1k", "1.5k", "20k".
    static std::string label(double hz);
    // The text of a frequency readout: "45.7 Hz", "440 Hz", "1.23 kHz", "12.3 kHz".
    static std::string readout(double hz);

    bool operator==(const EqGrid&) const = default;
};

} // namespace zorv
