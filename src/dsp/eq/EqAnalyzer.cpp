#include "dsp/eq/EqAnalyzer.h"

#include "dsp/spectral/HannWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorv {

namespace {

const double lnThousand = std::log(1000.0);
const double lnTwenty = std::log(20.0);

// Scales a bin's power so that a full-scale sine centred on a bin reads
// 0 dB: 1.5 * 2^-24 undoes the transform's factor 2, the block length and the
// normalised window's gain.
constexpr float powerScale = 8.940696716308594e-08f;
constexpr float minPower = 1e-20f;
constexpr float riseShare = 0.5f;
constexpr float fallShare = 0.08f;

// The frequency the graph shows at x: 20 * 1000^(c / w), with c = x held to
// 0 ... width and w = max(1, width).
double frequencyAt(double x, double width)
{
    const double c = std::max(0.0, std::min(x, width)); // written so a NaN x reads as 0
    return std::exp(c / std::max(1.0, width) * lnThousand + lnTwenty);
}

// A bin position truncated to a whole bin; held below 2^30 first so the cast
// is defined whatever the grid (every bin above 2047 is read as 2047 anyway).
int64_t wholeBin(double position)
{
    return static_cast<int64_t>(std::min(position, 1073741824.0));
}

float binLevel(const std::vector<float>& spectrum, int64_t bin)
{
    return spectrum[static_cast<std::size_t>(std::clamp<int64_t>(bin, 1, EqAnalyzer::binCount - 1))];
}

// The spectrum's level at frequency f, before the tilt. When the point covers
// less than two bins, read between the two bins around f; otherwise take the
// loudest of the bins the neighbouring points span, so narrow peaks survive
// the squeeze into few points.
double levelAt(const std::vector<float>& spectrum, double f, double x, double width, double binHz)
{
    const int64_t lo = wholeBin(frequencyAt(x - 1, width) / binHz);
    const int64_t hi = wholeBin(frequencyAt(x + 1, width) / binHz);
    if (hi - lo < 2) {
        const double pos = f / binHz;
        const int64_t i = wholeBin(pos);
        const double a = binLevel(spectrum, i);
        const double b = binLevel(spectrum, i + 1);
        return a + (b - a) * (pos - static_cast<double>(i));
    }
    double v = EqAnalyzer::floorDb;
    const int64_t last = std::min<int64_t>(hi, EqAnalyzer::binCount - 1);
    for (int64_t k = std::max<int64_t>(lo, 1); k <= last; ++k)
        v = std::max(v, static_cast<double>(spectrum[static_cast<std::size_t>(k)]));
    return v;
}

} // namespace

EqAnalyzer::EqAnalyzer()
    : fft_(static_cast<int>(blockSize))
    , window_(hannWindow(static_cast<int>(blockSize), HannForm::Normalized))
    , real_(binCount)
    , imag_(binCount)
    , windowed_(blockSize)
    , power_(binCount)
    , spectrumDb_{std::vector<float>(binCount, floorDb), std::vector<float>(binCount, floorDb)}
{
}

void EqAnalyzer::reset(Point point)
{
    std::fill(spectrumDb_[index(point)].begin(), spectrumDb_[index(point)].end(), floorDb);
    hasData_[index(point)] = false;
}

void EqAnalyzer::push(Point point, std::span<const float> samples)
{
    if (samples.size() != blockSize)
        return;
    for (std::size_t n = 0; n < blockSize; ++n)
        windowed_[n] = samples[n] * window_[n];
    fft_.forward(windowed_.data(), real_.data(), imag_.data());
    for (std::size_t k = 0; k < binCount; ++k)
        power_[k] = real_[k] * real_[k] + imag_[k] * imag_[k];

    std::vector<float>& spectrum = spectrumDb_[index(point)];
    for (std::size_t k = 1; k < binCount; ++k) {
        const float scaled = power_[k] * powerScale;
        // A block holding infinities would leave the bin at +inf and then at
        // NaN for good; it reads as the floor, like one holding NaNs.
        const float level = std::isfinite(scaled) ? 10.0f * std::log10(std::max(minPower, scaled)) : floorDb;
        const float old = spectrum[k];
        spectrum[k] = old + (level - old) * (level >= old ? riseShare : fallShare);
    }
    hasData_[index(point)] = true;
}

std::optional<std::vector<double>> EqAnalyzer::curve(Point point, const EqGrid& grid, std::span<const double> xs,
                                                     double sampleRate) const
{
    if (!hasData(point))
        return std::nullopt;
    const std::vector<float>& spectrum = spectrumDb_[index(point)];
    const double binHz = sampleRate * 0.000244140625;
    const double nyquist = sampleRate * 0.5;
    std::vector<double> levels(xs.size(), curveFloorDb);
    for (std::size_t j = 0; j < xs.size(); ++j) {
        const double f = frequencyAt(xs[j], grid.width);
        // Written as "not below" so that a NaN rate reads the floor too.
        if (!(f < nyquist))
            continue;
        const double tilt = 3 * std::log2(std::max(1.0, f) / 1000);
        levels[j] = std::max(curveFloorDb, levelAt(spectrum, f, xs[j], grid.width, binHz) + tilt);
    }
    return levels;
}

} // namespace zorv
