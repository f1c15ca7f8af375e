#include "dsp/spectral/AudioEditorSpectralBands.h"

#include "platform/numeric/CpuFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorv::AudioEditorSpectral {

namespace {

// The largest of count >= 8 powers as std::max_element finds it: a later
// value replaces the running one only when greater, so a NaN is kept only
// when it comes first. Eight lanes of running maxima (four with SSE, which
// every x86-64 processor has), each started from the first power: then a
// NaN first makes every lane NaN, and a NaN later is never taken, since
// max(x, m) is x > m ? x : m. The last block overlaps the one before it
// rather than leaving a tail; a maximum does not mind seeing a value twice.
float widePeak(const float* p, int64_t count)
{
#if defined(__x86_64__)
    __m128 m0 = _mm_set1_ps(p[0]);
    __m128 m1 = m0;
    for (int64_t k = 0; k < count; k += 8) {
        const int64_t at = std::min(k, count - 8);
        m0 = _mm_max_ps(_mm_loadu_ps(p + at), m0);
        m1 = _mm_max_ps(_mm_loadu_ps(p + at + 4), m1);
    }
    __m128 m = _mm_max_ps(m0, m1);
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(m);
#else
    float m = p[0];
    for (int64_t k = 1; k < count; ++k)
        m = m < p[k] ? p[k] : m;
    return m;
#endif
}

// The narrow bands of one width W < 8, each the largest of W powers by the
// same rule, unrolled (the compiler turns each step into a max instruction).
template <int W>
void narrowPeaks(const float* power, const std::vector<BandTable::Reach>& reaches, float* low)
{
    for (const BandTable::Reach& r : reaches) {
        const float* p = power + r.lo;
        float m = p[0];
        for (int k = 1; k < W; ++k)
            m = m < p[k] ? p[k] : m;
        low[r.band] = m;
    }
}

template <int... W>
void allNarrowPeaks(const float* power, const std::array<std::vector<BandTable::Reach>, BandTable::narrowest>& byWidth,
                    float* low, std::integer_sequence<int, W...>)
{
    (narrowPeaks<W + 1>(power, byWidth[W], low), ...);
}

} // namespace

BandTable::BandTable(int64_t sampleRate, int64_t n)
    : scale_(2.0f / static_cast<float>(n))
{
    // A rate below 1 Hz (a broken header) would put every band at an
    // infinite bin; it is analysed as 1 Hz instead.
    const double binHz = std::max<double>(1.0, static_cast<double>(sampleRate)) / static_cast<double>(n);
    const int64_t half = n / 2;
    for (int b = 0; b < bandCount; ++b) {
        const double loHz = bandFrequency(b - 0.5, sampleRate);
        const double hiHz = bandFrequency(b + 0.5, sampleRate);
        const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(loHz / binHz)));
        const int64_t hi = std::min<int64_t>(half, static_cast<int64_t>(std::floor(hiHz / binHz)));
        if (hi >= lo) {
            const int32_t width = static_cast<int32_t>(hi - lo + 1);
            if (width <= narrowest)
                narrow_[static_cast<std::size_t>(width - 1)].push_back({b, static_cast<int32_t>(lo)});
            else
                wide_.push_back({b, static_cast<int32_t>(lo), width});
            continue;
        }
        // Narrower than a bin: bin j = floor(centre) and the weight of bin
        // j + 1, centre - j.
        const double centre = bandFrequency(b, sampleRate) / binHz;
        const int64_t j = std::min<int64_t>(half - 1, static_cast<int64_t>(centre));
        betweens_.push_back({b, static_cast<int32_t>(j)});
        fraction_[static_cast<std::size_t>(b)] = static_cast<float>(centre - static_cast<double>(j));
        interpolated_[static_cast<std::size_t>(b)] = -1;
        groupInterpolates_[static_cast<std::size_t>(b / 8)] = true;
    }
    // Wide bands of one width after another: the scan's loop exit then
    // repeats in long runs the branch predictor follows (in band order it
    // mispredicts about once a band).
    std::stable_sort(wide_.begin(), wide_.end(), [](const Wide& a, const Wide& b) { return a.count < b.count; });
}

void BandTable::collect(const float* power, float* low, float* high) const
{
    allNarrowPeaks(power, narrow_, low, std::make_integer_sequence<int, narrowest>());
    for (const Wide& w : wide_)
        low[w.band] = widePeak(power + w.lo, w.count);
    for (const Between& i : betweens_) {
        low[i.band] = power[i.j];
        high[i.band] = power[i.j + 1];
    }
}

void BandTable::magnitudes(const float* power, float* out) const
{
#if defined(__x86_64__)
    const bool avx2 = platform::hasAvx2();
    if (avx2) {
        magnitudesAvx2(power, out);
        return;
    }
#endif
    magnitudesPlain(power, out);
}

void BandTable::magnitudesPlain(const float* power, float* out) const
{
    std::array<float, bandCount> high{};
    collect(power, out, high.data());
    for (std::size_t b = 0; b < bandCount; ++b) {
        const float a = std::sqrt(out[b]) * scale_;
        if (interpolated_[b] == 0) {
            out[b] = a;
            continue;
        }
        const float c = std::sqrt(high[b]) * scale_;
        out[b] = a + (c - a) * fraction_[b];
    }
}

#if defined(__x86_64__)
// Eight bands at a time: _mm256_sqrt_ps is the correctly rounded square root
// std::sqrt is, and the multiplies and adds are separate (never fused), so
// the bits are the plain path's. Groups without an interpolated band skip
// the second root.
__attribute__((target("avx2"))) void BandTable::magnitudesAvx2(const float* power, float* out) const
{
    alignas(32) std::array<float, bandCount> high{};
    collect(power, out, high.data());
    const __m256 scale = _mm256_set1_ps(scale_);
    for (std::size_t g = 0; g < bandCount / 8; ++g) {
        float* at = out + 8 * g;
        const __m256 a = _mm256_mul_ps(_mm256_sqrt_ps(_mm256_loadu_ps(at)), scale);
        if (!groupInterpolates_[g]) {
            _mm256_storeu_ps(at, a);
            continue;
        }
        const __m256 c = _mm256_mul_ps(_mm256_sqrt_ps(_mm256_load_ps(high.data() + 8 * g)), scale);
        const __m256 between = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(c, a), _mm256_load_ps(fraction_.data() + 8 * g)));
        const __m256 which = _mm256_castsi256_ps(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(interpolated_.data() + 8 * g)));
        _mm256_storeu_ps(at, _mm256_blendv_ps(a, between, which));
    }
}
#endif

} // namespace zorv::AudioEditorSpectral
