/*
 * Works out which frames, samples and mask columns a render touches, using index arithmetic alone.
 * The edited columns give the frames whose gains may change, those frames give the output samples,
 * and the samples give the wider set of frames needed to overlap-add them in full. The column
 * flags are found last because they depend on that wider set. FrameColumns and binBands supply the
 * time and frequency interpolation positions for applying the gains.
 */
#include "dsp/spectral/AudioEditorSpectralRenderPlan.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorSpectral {

namespace {

// Integer division truncates towards zero, so negatives need their own branch: floorDiv(-1000,
// 512) is -2, not -1. ceilDiv depends on this through its negations.
int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t ceilDiv(int64_t a, int64_t b)
{
    return -floorDiv(-a, b);
}

// The column a sample position falls in (0 when not positive).
int64_t columnOf(int64_t sample, int64_t columnFrames)
{
    const double p = static_cast<double>(sample) / static_cast<double>(columnFrames) - 0.5;
    return p > 0.0 ? static_cast<int64_t>(p) : 0;
}

} // namespace

std::optional<RenderPlan> RenderPlan::make(const Geometry& g, const Mask& mask, ColumnRange columns)
{
    const int64_t n = g.fftSize, h = g.hop, half = n / 2, cf = g.columnFrames;
    const int64_t frames = g.frameCount, lastColumn = g.columns - 1;
    // The last frame that starts before the end of the audio.
    const int64_t last = (frames + n - 1) / h - 1;
    const auto lo = static_cast<double>(columns.lower), hi = static_cast<double>(columns.upper);
    const auto columnSpan = static_cast<double>(cf), hop = static_cast<double>(h);
    const auto offset = static_cast<double>(half - h);

    // Frames whose centres lie from the centre of column lo - 1 up to before
    // the centre of column hi + 1: gains are interpolated between centres.
    const int64_t f0 = columns.lower < 1
                           ? 0
                           : std::max<int64_t>(0, static_cast<int64_t>(std::ceil(((lo - 0.5) * columnSpan + offset) / hop)));
    // With n = 2048, h = cf = 512 and column 10 alone in a long buffer, f0 = 11 and f1 = 12, so
    // the output is 4096 ..< 6656 and the frames computed are 8 ... 15.
    const int64_t f1 = columns.upper >= lastColumn
                           ? last
                           : std::min<int64_t>(last, static_cast<int64_t>(std::ceil(((hi + 1.5) * columnSpan + offset) / hop)) - 1);
    if (f1 < f0)
        return std::nullopt;

    RenderPlan plan;
    plan.hop_ = h;
    plan.fftSize_ = n;
    plan.s0 = std::max<int64_t>(0, f0 * h - (n - h));
    plan.s1 = std::min<int64_t>(frames, f1 * h + h);
    // Every frame that overlaps an output sample.
    plan.fa = std::max<int64_t>(0, floorDiv(plan.s0 - h, h) + 1);
    plan.fb = std::min<int64_t>(last, ceilDiv(plan.s1 + n - h, h) - 1);
    plan.findColumnFlags(g, mask);
    return plan;
}

void RenderPlan::findColumnFlags(const Geometry& g, const Mask& mask)
{
    const int64_t half = g.fftSize / 2, lastColumn = g.columns - 1;
    colA = std::clamp<int64_t>(columnOf(frameStart(fa) + half, g.columnFrames), 0, lastColumn);
    // One column further than the last centre's own, since interpolation also reads the right-hand
    // neighbour.
    const int64_t colB = std::clamp<int64_t>(columnOf(frameStart(fb) + half, g.columnFrames) + 1, 0, lastColumn);
    const auto count = static_cast<std::size_t>(colB - colA + 1);
    // Skips the scan, so a uniform left stale after painting would give wrong flags.
    if (mask.uniform) {
        unity.assign(count, *mask.uniform == 1.0f);
        silent.assign(count, *mask.uniform == 0.0f);
        return;
    }
    unity.assign(count, 0);
    silent.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const float* gains = mask.values.data() + (colA + static_cast<int64_t>(i)) * bandCount;
        const auto [lowest, highest] = std::minmax_element(gains, gains + bandCount);
        unity[i] = *lowest == 1.0f && *highest == 1.0f;
        silent[i] = *lowest == 0.0f && *highest == 0.0f;
    }
}

bool RenderPlan::flag(const std::vector<uint8_t>& flags, int64_t column) const
{
    const int64_t i = column - colA;
    // A column outside the flags answers false, which sends its frame down the general gain path.
    return i >= 0 && i < static_cast<int64_t>(flags.size()) && flags[static_cast<std::size_t>(i)] != 0;
}

FrameColumns::FrameColumns(double centre, const Geometry& g)
{
    const double p = centre / static_cast<double>(g.columnFrames) - 0.5;
    if (p <= 0.0)
        return;
    if (static_cast<int64_t>(p) < g.columns - 1) {
        c0 = static_cast<int64_t>(p);
        c1 = c0 + 1;
        frac = static_cast<float>(p - static_cast<double>(c0));
    } else {
        // Past the last column centre frac stays 0, so that column's gain is held.
        c0 = c1 = g.columns - 1;
    }
}

std::vector<BinBand> binBands(int64_t sampleRate, int64_t fftSize)
{
    const int64_t half = fftSize / 2;
    const double rate = static_cast<double>(sampleRate);
    const double octaves = bandOctaves(sampleRate);
    std::vector<BinBand> map(static_cast<std::size_t>(half + 1));
    for (int64_t k = 0; k <= half; ++k) {
        const double freq = static_cast<double>(k) * rate / static_cast<double>(fftSize);
        const double position = freq <= lowestBandHz ? 0.0 : std::min(1.0, std::log2(freq / lowestBandHz) / octaves) * 255.0;
        // Capped at 254 so that band + 1 is a valid row: the Nyquist bin, at position 255, becomes
        // band 254 with weight 1.
        const int band = std::min(static_cast<int>(position), 254);
        map[static_cast<std::size_t>(k)] = {band, static_cast<float>(position - band)};
    }
    return map;
}

} // namespace zorv::AudioEditorSpectral
