#include "dsp/spectral/AudioEditorSpectralAnalysis.h"

#include "dsp/spectral/AudioEditorSpectralBands.h"
#include "dsp/spectral/AudioEditorSpectralFFT.h"
#include "dsp/spectral/AudioEditorSpectralLevels.h"
#include "dsp/spectral/AudioEditorSpectralWorkers.h"
#include "platform/numeric/CpuFeatures.h"
#include "platform/threads/Dispatch.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorSpectral {

namespace {

// Everything the workers share, read-only.
struct AnalysisJob {
    const State& state;
    FFT fft;
    BandTable bands;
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
// |bins k ... k + 7|^2 of an interleaved spectrum, in bin order. The two
// 128-bit halves of each load are four bins apart, so that one in-lane
// shuffle splits real and imaginary parts in order (no lane crossing).
// Doubled, squared and summed as binPower has them, so the bits are its bits.
__attribute__((target("avx2"))) inline __m256 eightPowers(const float* bins)
{
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(bins)), _mm_loadu_ps(bins + 8), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(bins + 4)), _mm_loadu_ps(bins + 12), 1);
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 re = _mm256_mul_ps(two, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256 im = _mm256_mul_ps(two, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_add_ps(_mm256_mul_ps(re, re), _mm256_mul_ps(im, im));
}

// _mm256_max_ps(p, q) is p > q ? p : q, the scalar rule.
__attribute__((target("avx2"))) int64_t accumulatePowerAvx2(const float* bins, float* power, int64_t half,
                                                            bool first)
{
    int64_t k = 0;
    for (; k + 8 <= half; k += 8) {
        __m256 p = eightPowers(bins + 2 * k);
        if (!first)
            p = _mm256_max_ps(p, _mm256_loadu_ps(power + k));
        _mm256_storeu_ps(power + k, p);
    }
    return k;
}

#endif

// The bins past `done` (and DC and Nyquist, which are real: their imaginary
// slots are not read) of power[k] = |packed output k|^2, or the larger of
// that and power[k] when not the first channel.
void finishPower(const float* bins, float* power, int64_t done, int64_t half, bool first)
{
    const float dcBefore = power[0];
    accumulatePowerPlain(bins, power, done, half, first);
    const float dc = (2.0f * bins[0]) * (2.0f * bins[0]);
    const float nyquist = (2.0f * bins[2 * half]) * (2.0f * bins[2 * half]);
    power[0] = first || dc > dcBefore ? dc : dcBefore;
    power[half] = first || nyquist > power[half] ? nyquist : power[half];
}

// power[k] = |packed output k|^2 of the first channel, max(power[k], that)
// for the others, k = 0 ... N/2: squared magnitudes, so the square root is
// taken only where a band reads a bin. bins: the FFT library's layout.
void accumulatePower(const float* bins, float* power, int64_t half, bool first)
{
    int64_t done = 0;
#if defined(__x86_64__)
    if (platform::hasAvx2())
        done = accumulatePowerAvx2(bins, power, half, first);
#endif
    finishPower(bins, power, done, half, first);
}

// Of both channels' packed outputs at bin k, from the one complex transform
// Z of left + i right (a + ib = Z[k], c + id = Z[N - k]): twice the left
// channel's DFT is Z[k] + conj Z[N - k], twice the right's is
// -i (Z[k] - conj Z[N - k]); their squared magnitudes, the larger kept by the
// rule accumulating left and then right follows.
inline float pairBinPower(float a, float b, float c, float d)
{
    const float left = (a + c) * (a + c) + (b - d) * (b - d);
    const float right = (a - c) * (a - c) + (b + d) * (b + d);
    return right > left ? right : left;
}

// Returns false when a value read was infinite or NaN.
bool pairPowerPlain(const float* z, float* power, int64_t n, int64_t from, int64_t to)
{
    bool finite = true;
    for (int64_t k = from; k < to; ++k) {
        const int64_t j = (n - k) & (n - 1); // Z[N] is Z[0]
        const float a = z[2 * k], b = z[2 * k + 1], c = z[2 * j], d = z[2 * j + 1];
        finite = finite && std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
        power[k] = pairBinPower(a, b, c, d);
    }
    return finite;
}

#if defined(__x86_64__)
// Bins k ... k + 3 at a time against N - k - 3 ... N - k, the latter's four
// complex values reversed in one permute. Sums and squares in the plain
// order (the horizontal add is left + right of each pair), so the bits are
// pairBinPower's. Returns the first bin left to do; clears `finite` when a
// value read was infinite or NaN (x - x is then NaN).
__attribute__((target("avx2"))) int64_t pairPowerAvx2(const float* z, float* power, int64_t n, bool& finite)
{
    const int64_t half = n / 2;
    __m256 nonFinite = _mm256_setzero_ps();
    int64_t k = 1;
    for (; k + 3 <= half; k += 4) {
        const __m256 at = _mm256_loadu_ps(z + 2 * k);
        const __m256 mirrored = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_loadu_ps(z + 2 * (n - k - 3))), _MM_SHUFFLE(0, 1, 2, 3)));
        nonFinite = _mm256_or_ps(nonFinite, _mm256_sub_ps(at, at));
        nonFinite = _mm256_or_ps(nonFinite, _mm256_sub_ps(mirrored, mirrored));
        const __m256 sum = _mm256_add_ps(at, mirrored);       // a + c, b + d
        const __m256 difference = _mm256_sub_ps(at, mirrored); // a - c, b - d
        const __m256 left = _mm256_blend_ps(sum, difference, 0xAA);  // a + c, b - d
        const __m256 right = _mm256_blend_ps(difference, sum, 0xAA); // a - c, b + d
        // Per 128-bit lane: left k, left k + 1, right k, right k + 1.
        const __m256 powers = _mm256_hadd_ps(_mm256_mul_ps(left, left), _mm256_mul_ps(right, right));
        const __m256 swapped = _mm256_permute_ps(powers, _MM_SHUFFLE(1, 0, 3, 2));
        const __m256 larger = _mm256_max_ps(swapped, powers); // right > left ? right : left
        const __m256d inOrder = _mm256_permute4x64_pd(_mm256_castps_pd(larger), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_ps(power + k, _mm256_castps256_ps128(_mm256_castpd_ps(inOrder)));
    }
    // Finite values leave +0 in every lane; an infinity or NaN leaves a NaN,
    // whose bits survive the ORs.
    if (_mm256_movemask_ps(_mm256_cmp_ps(nonFinite, nonFinite, _CMP_UNORD_Q)) != 0)
        finite = false;
    return k;
}
#endif

// power[k] for k = 0 ... N/2 of a stereo column from its pair transform.
// False when the transform holds an infinity or NaN: then one channel's
// values leak into the other's (infinity minus infinity), and the column must
// be transformed channel by channel.
bool pairPower(const float* z, float* power, int64_t n)
{
    bool finite = true;
    int64_t done = 1;
#if defined(__x86_64__)
    if (platform::hasAvx2())
        done = pairPowerAvx2(z, power, n, finite);
#endif
    finite = pairPowerPlain(z, power, n, 0, 1) && finite;
    finite = pairPowerPlain(z, power, n, done, n / 2 + 1) && finite;
    return finite;
}

// The first frame of column c's window.
int64_t windowStart(const Geometry& g, int64_t column)
{
    const int64_t centre = static_cast<int64_t>((static_cast<double>(column) + 0.5) * static_cast<double>(g.columnFrames));
    return centre - g.fftSize / 2;
}

// Asks for the audio the next column's window adds to this one's while this
// column's transforms run: reading the file is otherwise a stall on memory at
// the start of every column. (Stereo windowing prefetches as it goes.)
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
    bool done = false;
    if (audio.channels == 2) {
        // Both channels in one complex transform: half the transforms.
        windowedStereoPairs(audio, start, job.fft.window(), s.pairs.data());
        fft.forwardPair(s.pairs.data(), s.pairBins.data());
        done = pairPower(s.pairBins.data(), power, n);
    }
    if (!done) {
        for (int64_t ch = 0; ch < audio.channels; ++ch) {
            windowedFrame(audio, ch, start, job.fft.window(), s.frame.data());
            if (ch == 0)
                prefetchNextColumn(job, column, start);
            fft.forwardBins(s.frame.data(), s.spectrum.data());
            accumulatePower(s.spectrum.data(), power, n / 2, ch == 0);
        }
    }

    float* magnitudes = s.bandValues.data();
    job.bands.magnitudes(power, magnitudes);
    job.levels.levels(magnitudes, job.out.data() + column * bandCount, bandCount);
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
    const AnalysisJob job{state, FFT(g.fftSize), BandTable(g.sampleRate, g.fftSize), LevelTable::shared(), levels};

    const WorkSplit split(g.columns, 32, maxWorkers);
    platform::concurrentPerform(static_cast<std::size_t>(split.parts), [&](std::size_t part) {
        const int64_t first = split.begin(static_cast<int64_t>(part));
        const int64_t end = split.end(static_cast<int64_t>(part), g.columns);
        if (first >= end)
            return;
        Scratch scratch(g.fftSize, state.original.channels == 2);
        for (int64_t c = first; c < end; ++c)
            analyzeColumn(job, scratch, c);
    });
    return std::make_shared<const Analysis>(state.id, g.columns, std::move(levels));
}

} // namespace zorv::AudioEditorSpectral
