#pragma once

#include "dsp/eq/EqGrid.h"
#include "platform/numeric/AlignedAllocator.h"
#include "platform/numeric/RealFft.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace zorv {

// The two spectra the equaliser panel draws behind its response curve: the
// sound before the equaliser and after it. Blocks of 4096 mono samples are
// pushed in; each is windowed and transformed, and every bin's level moves a
// share of the way towards the block's level: quickly up (half the way per
// push), slowly down (8 % of the way), so peaks show at once and fade.
//
// Bin k (1 ... 2047) stands for k * sampleRate / 4096 Hz; bin 0 is never
// updated nor read.
//
// All memory is taken by the constructor: pushes allocate nothing. Main
// thread only.
class EqAnalyzer final {
public:
    // Where the sound is taken: ordinal 0 before the equaliser, 1 after it.
    enum class Point { input, output };

    static constexpr int log2n = 12;
    static constexpr std::size_t blockSize = std::size_t{1} << log2n; // 4096
    static constexpr std::size_t binCount = blockSize / 2;            // 2048
    // The level of an empty spectrum, and of silence.
    static constexpr float floorDb = -200;
    // The lowest level curve() answers.
    static constexpr double curveFloorDb = -90;

    EqAnalyzer();
    EqAnalyzer(const EqAnalyzer&) = delete;
    EqAnalyzer& operator=(const EqAnalyzer&) = delete;

    // Empties one spectrum: every level back to floorDb, no data.
    void reset(Point point);

    // Analyses a block into the spectrum of `point`. Anything but exactly
    // blockSize samples is ignored.
    void push(Point point, std::span<const float> samples);

    // One level in dB per x position of `grid` (frequency logarithmic from
    // 20 Hz at x = 0 to 20 kHz at the grid's width, positions outside held to
    // those ends), with a tilt of +3 dB per octave about 1 kHz so that music
    // reads roughly flat, floored at curveFloorDb; points at or above the
    // Nyquist frequency read the floor. Nothing when the spectrum has had no
    // push since it was made or reset.
    std::optional<std::vector<double>> curve(Point point, const EqGrid& grid, std::span<const double> xs,
                                             double sampleRate) const;

    // A push has reached this spectrum since it was made or reset.
    bool hasData(Point point) const { return hasData_[index(point)]; }
    // The smoothed level in dB of each bin of one spectrum.
    const std::vector<float>& spectrumDb(Point point) const { return spectrumDb_[index(point)]; }

private:
    static std::size_t index(Point point) { return point == Point::input ? 0 : 1; }

    platform::RealFft fft_;
    std::vector<float> window_;
    platform::AlignedFloats real_;
    platform::AlignedFloats imag_;
    platform::AlignedFloats windowed_;
    std::vector<float> power_;
    std::array<std::vector<float>, 2> spectrumDb_;
    std::array<bool, 2> hasData_{false, false};
};

} // namespace zorv
