#include "dsp/AudioEditorSpectralAnalysis.h"

#include "dsp/AudioEditorSpectralFFT.h"
#include "dsp/AudioEditorSpectralLevels.h"
#include "dsp/AudioEditorSpectralWorkers.h"
#include "platform/Dispatch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorv::AudioEditorSpectral {

namespace {

// A band's reach over the bins: the bins lo ... hi it takes the maximum of,
// or, when a band is narrower than a bin (hi < lo), the fractional bin at its
// centre to interpolate at.
struct BandBins {
    int64_t lo = 0;
    int64_t hi = 0;
    double centre = 0.0;
};

std::array<BandBins, bandCount> bandTable(int64_t sampleRate, int64_t n)
{
    // A rate below 1 Hz (a broken header) would put every band at an
    // infinite bin; it is analysed as 1 Hz instead.
    const double binHz = std::max<double>(1.0, static_cast<double>(sampleRate)) / static_cast<double>(n);
    const int64_t half = n / 2;
    std::array<BandBins, bandCount> table{};
    for (int b = 0; b < bandCount; ++b) {
        const double loHz = bandFrequency(b - 0.5, sampleRate);
        const double hiHz = bandFrequency(b + 0.5, sampleRate);
        table[b] = {std::max<int64_t>(0, static_cast<int64_t>(std::ceil(loHz / binHz))),
                    std::min<int64_t>(half, static_cast<int64_t>(std::floor(hiHz / binHz))),
                    bandFrequency(b, sampleRate) / binHz};
    }
    return table;
}

// Everything the workers share, read-only.
struct AnalysisJob {
    const State& state;
    FFT fft;
    std::array<BandBins, bandCount> bands;
    const LevelTable& levels;
    std::vector<uint8_t>& out;
};

// power[k] = |output k|^2 of the first channel, max(power[k], |output k|^2)
// for the others: squared magnitudes, so the square root is taken only where
// a band reads a bin.
__attribute__((target_clones("avx2", "default"))) void accumulatePower(const Scratch& s, float* power, bool first)
{
    const int64_t half = s.n / 2;
    const float* re = s.real.data();
    const float* im = s.imag.data();
    const float dc = re[0] * re[0];
    const float nyquist = im[0] * im[0];
    if (first) {
        power[0] = dc;
        power[half] = nyquist;
        for (int64_t k = 1; k < half; ++k)
            power[k] = re[k] * re[k] + im[k] * im[k];
        return;
    }
    power[0] = dc > power[0] ? dc : power[0];
    power[half] = nyquist > power[half] ? nyquist : power[half];
    for (int64_t k = 1; k < half; ++k) {
        const float p = re[k] * re[k] + im[k] * im[k];
        power[k] = p > power[k] ? p : power[k];
    }
}

// The magnitude of bin k as a plain transform scaled so that a full-scale
// sine reads 1: the packed output's magnitude / (N / 2).
float binMagnitude(const float* power, int64_t k, float scale)
{
    return std::sqrt(power[k]) * scale;
}

float bandMagnitude(const BandBins& band, const float* power, int64_t half, float scale)
{
    if (band.hi >= band.lo) {
        const float peak = *std::max_element(power + band.lo, power + band.hi + 1);
        return std::sqrt(peak) * scale;
    }
    const int64_t j = std::min<int64_t>(half - 1, static_cast<int64_t>(band.centre));
    const float a = binMagnitude(power, j, scale);
    const float b = binMagnitude(power, j + 1, scale);
    return a + (b - a) * static_cast<float>(band.centre - static_cast<double>(j));
}

void analyzeColumn(const AnalysisJob& job, Scratch& s, int64_t column)
{
    const Geometry& g = job.state.geometry;
    const int64_t n = s.n;
    const int64_t half = n / 2;
    const int64_t centre = static_cast<int64_t>((static_cast<double>(column) + 0.5) * static_cast<double>(g.columnFrames));
    const int64_t start = centre - half;

    float* power = s.bins.data();
    if (job.state.original.channels <= 0)
        std::fill(s.bins.begin(), s.bins.end(), 0.0f);
    const AudioEditorBuffer& audio = job.state.original;
    if (audio.channels == 2) {
        windowedStereoFrames(audio, start, job.fft.window(), s.frame.data(), s.frame2.data());
        job.fft.setup().forward(s.frame.data(), s.real.data(), s.imag.data());
        accumulatePower(s, power, true);
        job.fft.setup().forward(s.frame2.data(), s.real.data(), s.imag.data());
        accumulatePower(s, power, false);
    } else {
        for (int64_t ch = 0; ch < audio.channels; ++ch) {
            windowedFrame(audio, ch, start, job.fft.window(), s.frame.data());
            job.fft.setup().forward(s.frame.data(), s.real.data(), s.imag.data());
            accumulatePower(s, power, ch == 0);
        }
    }

    const float scale = 2.0f / static_cast<float>(n);
    uint8_t* row = job.out.data() + column * bandCount;
    float* magnitudes = s.bandValues.data();
    for (int b = 0; b < bandCount; ++b)
        magnitudes[b] = bandMagnitude(job.bands[b], power, half, scale);
    job.levels.levels(magnitudes, row, bandCount);
}

} // namespace

Analysis::Analysis(int64_t stateID, int64_t columns, std::vector<uint8_t> levels)
    : stateID_(stateID)
    , columns_(columns)
    , levels_(std::move(levels))
{
}

std::shared_ptr<const Analysis> analyze(const State& state, int maxWorkers)
{
    const Geometry& g = state.geometry;
    std::vector<uint8_t> levels(static_cast<std::size_t>(g.columns * bandCount), 0);
    const AnalysisJob job{state, FFT(g.fftSize), bandTable(g.sampleRate, g.fftSize), LevelTable::shared(), levels};

    const WorkSplit split(g.columns, 32, maxWorkers);
    platform::concurrentPerform(static_cast<std::size_t>(split.parts), [&](std::size_t part) {
        const int64_t first = split.begin(static_cast<int64_t>(part));
        const int64_t end = split.end(static_cast<int64_t>(part), g.columns);
        if (first >= end)
            return;
        Scratch scratch(g.fftSize);
        for (int64_t c = first; c < end; ++c)
            analyzeColumn(job, scratch, c);
    });
    return std::make_shared<const Analysis>(state.id, g.columns, std::move(levels));
}

} // namespace zorv::AudioEditorSpectral
