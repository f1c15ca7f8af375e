#include "dsp/AudioEditorSpectralAnalysis.h"

#include "dsp/AudioEditorSpectralFFT.h"
#include "dsp/AudioEditorSpectralLevels.h"
#include "dsp/AudioEditorSpectralWorkers.h"
#include "platform/Dispatch.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
    // For interpolation: bin j = floor(centre) (held below N / 2) and the
    // weight of bin j + 1, centre - j.
    int64_t j = 0;
    float fraction = 0.0f;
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
        const double centre = bandFrequency(b, sampleRate) / binHz;
        const int64_t j = std::min<int64_t>(half - 1, static_cast<int64_t>(centre));
        table[b] = {std::max<int64_t>(0, static_cast<int64_t>(std::ceil(loHz / binHz))),
                    std::min<int64_t>(half, static_cast<int64_t>(std::floor(hiHz / binHz))), j,
                    static_cast<float>(centre - static_cast<double>(j))};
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

// The squared magnitude of bin k of the packed output (twice the transform):
// the doubling is done before squaring, as the packed form has it, so that
// the powers are the same to the bit.
inline float binPower(const float* bins, int64_t k)
{
    const float re = 2.0f * bins[2 * k];
    const float im = 2.0f * bins[2 * k + 1];
    return re * re + im * im;
}

void accumulatePowerPlain(const float* bins, float* power, int64_t from, int64_t to, bool first)
{
    for (int64_t k = from; k < to; ++k) {
        const float p = binPower(bins, k);
        power[k] = first || p > power[k] ? p : power[k];
    }
}

#if defined(__x86_64__)
// Eight bins at a time straight from the interleaved spectrum: squares, then
// pairwise sums (re^2 + im^2, the scalar order) and one lane permute.
// _mm256_max_ps(p, q) is p > q ? p : q, the scalar rule.
__attribute__((target("avx2"))) int64_t accumulatePowerAvx2(const float* bins, float* power, int64_t half,
                                                            bool first)
{
    const __m256 two = _mm256_set1_ps(2.0f);
    int64_t k = 0;
    for (; k + 8 <= half; k += 8) {
        const __m256 a = _mm256_mul_ps(two, _mm256_loadu_ps(bins + 2 * k));     // bins k ... k + 3
        const __m256 b = _mm256_mul_ps(two, _mm256_loadu_ps(bins + 2 * k + 8)); // bins k + 4 ... k + 7
        // k, k+1, k+4, k+5 | k+2, k+3, k+6, k+7
        const __m256 sums = _mm256_hadd_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b));
        __m256 p = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(sums), _MM_SHUFFLE(3, 1, 2, 0)));
        if (!first)
            p = _mm256_max_ps(p, _mm256_loadu_ps(power + k));
        _mm256_storeu_ps(power + k, p);
    }
    return k;
}
#endif

// power[k] = |packed output k|^2 of the first channel, max(power[k], that)
// for the others, k = 0 ... N/2: squared magnitudes, so the square root is
// taken only where a band reads a bin. bins: the FFT library's layout.
void accumulatePower(const float* bins, float* power, int64_t half, bool first)
{
    const float dcBefore = power[0];
    int64_t done = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        done = accumulatePowerAvx2(bins, power, half, first);
#endif
    accumulatePowerPlain(bins, power, done, half, first);
    // DC and Nyquist are real: their imaginary slots are not read.
    const float dc = (2.0f * bins[0]) * (2.0f * bins[0]);
    const float nyquist = (2.0f * bins[2 * half]) * (2.0f * bins[2 * half]);
    power[0] = first || dc > dcBefore ? dc : dcBefore;
    power[half] = first || nyquist > power[half] ? nyquist : power[half];
}

// The magnitude of bin k as a plain transform scaled so that a full-scale
// sine reads 1: the packed output's magnitude / (N / 2).
float binMagnitude(const float* power, int64_t k, float scale)
{
    return std::sqrt(power[k]) * scale;
}

#if defined(__x86_64__)
// The largest of count >= 8 powers, four lanes at a time in two running
// maxima (std::max_element's compare-and-branch per bin was most of the band
// stage); the last block overlaps the one before it rather than leaving a
// tail. Powers are squares, never -0, so the maximum is the one
// std::max_element finds, unless a NaN is among them: then that answers.
float widePeak(const float* p, int64_t count)
{
    __m128 m0 = _mm_loadu_ps(p);
    __m128 m1 = _mm_loadu_ps(p + 4);
    __m128 nan = _mm_or_ps(_mm_cmpunord_ps(m0, m0), _mm_cmpunord_ps(m1, m1));
    for (int64_t k = 8; k < count; k += 8) {
        const int64_t at = std::min(k, count - 8);
        const __m128 a = _mm_loadu_ps(p + at);
        const __m128 b = _mm_loadu_ps(p + at + 4);
        nan = _mm_or_ps(nan, _mm_or_ps(_mm_cmpunord_ps(a, a), _mm_cmpunord_ps(b, b)));
        m0 = _mm_max_ps(m0, a);
        m1 = _mm_max_ps(m1, b);
    }
    if (_mm_movemask_ps(nan) != 0)
        return *std::max_element(p, p + count);
    __m128 m = _mm_max_ps(m0, m1);
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(m);
}
#endif

// The largest power over bins lo ... hi (lo <= hi), as std::max_element
// finds it.
float rangePeak(const float* power, int64_t lo, int64_t hi)
{
    const int64_t count = hi - lo + 1;
#if defined(__x86_64__)
    if (count >= 8)
        return widePeak(power + lo, count);
#endif
    return *std::max_element(power + lo, power + lo + count);
}

float bandMagnitude(const BandBins& band, const float* power, float scale)
{
    if (band.hi >= band.lo) {
        const float peak = rangePeak(power, band.lo, band.hi);
        return std::sqrt(peak) * scale;
    }
    const float a = binMagnitude(power, band.j, scale);
    const float b = binMagnitude(power, band.j + 1, scale);
    return a + (b - a) * band.fraction;
}

// The first frame of column c's window.
int64_t windowStart(const Geometry& g, int64_t column)
{
    const int64_t centre = static_cast<int64_t>((static_cast<double>(column) + 0.5) * static_cast<double>(g.columnFrames));
    return centre - g.fftSize / 2;
}

// Asks for the audio the next column's window adds to this one's while this
// column's transforms run: reading the file is otherwise a stall on memory at
// the start of every column.
void prefetchNextColumn(const AnalysisJob& job, int64_t column, int64_t start)
{
    const Geometry& g = job.state.geometry;
    const AudioEditorBuffer& audio = job.state.original;
    const int64_t from = std::max({start + g.fftSize, windowStart(g, column + 1), int64_t{0}});
    const int64_t to = std::min(windowStart(g, column + 1) + g.fftSize, audio.frameCount());
    if (from >= to)
        return;
    const char* first = reinterpret_cast<const char*>(audio.samples().data() + from * audio.channels);
    const char* last = reinterpret_cast<const char*>(audio.samples().data() + to * audio.channels);
    for (const char* p = first; p < last; p += 64)
        __builtin_prefetch(p, 0, 2);
}

void analyzeColumn(const AnalysisJob& job, Scratch& s, int64_t column)
{
    const int64_t n = s.n;
    const int64_t start = windowStart(job.state.geometry, column);

    float* power = s.bins.data();
    if (job.state.original.channels <= 0)
        std::fill(s.bins.begin(), s.bins.end(), 0.0f);
    const AudioEditorBuffer& audio = job.state.original;
    const platform::RealFft& fft = job.fft.setup();
    if (audio.channels == 2) {
        windowedStereoFrames(audio, start, job.fft.window(), s.frame.data(), s.frame2.data());
        prefetchNextColumn(job, column, start);
        fft.forwardBins(s.frame.data(), s.spectrum.data());
        accumulatePower(s.spectrum.data(), power, n / 2, true);
        fft.forwardBins(s.frame2.data(), s.spectrum.data());
        accumulatePower(s.spectrum.data(), power, n / 2, false);
    } else {
        for (int64_t ch = 0; ch < audio.channels; ++ch) {
            windowedFrame(audio, ch, start, job.fft.window(), s.frame.data());
            if (ch == 0)
                prefetchNextColumn(job, column, start);
            fft.forwardBins(s.frame.data(), s.spectrum.data());
            accumulatePower(s.spectrum.data(), power, n / 2, ch == 0);
        }
    }

    const float scale = 2.0f / static_cast<float>(n);
    uint8_t* row = job.out.data() + column * bandCount;
    float* magnitudes = s.bandValues.data();
    for (int b = 0; b < bandCount; ++b)
        magnitudes[b] = bandMagnitude(job.bands[b], power, scale);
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
