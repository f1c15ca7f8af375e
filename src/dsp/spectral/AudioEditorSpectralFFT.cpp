#include "dsp/spectral/AudioEditorSpectralFFT.h"

#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/HannWindow.h"
#include "platform/numeric/CpuFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>

namespace zorv::AudioEditorSpectral {

FFT::FFT(int64_t size)
    : size_(size)
    , setup_(static_cast<int>(size))
    , window_(hannWindow(static_cast<int>(size), HannForm::Periodic))
{
}

Scratch::Scratch(int64_t n, bool stereoPairs)
    : n(n)
    , frame(static_cast<std::size_t>(n))
    , frame2(static_cast<std::size_t>(n))
    , spectrum(static_cast<std::size_t>(n + 2))
    , bins(static_cast<std::size_t>(n / 2 + 1))
    , bandValues(bandCount)
    , pairs(stereoPairs ? static_cast<std::size_t>(2 * n) : 0)
    , pairBins(stereoPairs ? static_cast<std::size_t>(2 * n) : 0)
{
}

namespace {

// frame[k] = src[k x stride] x window[k]; a stride known at compile time
// lets the compiler vectorise the gather of mono and stereo audio.
template <int64_t Stride>
void windowStrided(const float* src, int64_t stride, const float* window, float* frame, int64_t count)
{
    const int64_t step = Stride > 0 ? Stride : stride;
    for (int64_t k = 0; k < count; ++k)
        frame[k] = src[k * step] * window[k];
}

void windowPairPlain(const float* src, const float* window, float* left, float* right, int64_t count)
{
    for (int64_t k = 0; k < count; ++k) {
        left[k] = src[2 * k] * window[k];
        right[k] = src[2 * k + 1] * window[k];
    }
}

#if defined(__x86_64__)
// Hot in the analysis of long stereo files: eight frames at a time. The two
// 128-bit halves of each register are loaded four frames apart, so one
// in-lane shuffle splits the channels in order (lane-crossing permutes, or
// the compiler's own stride-2 loads, cost about twice as much). Plain
// multiplies, so the frames are the same to the bit as the scalar loop's.
__attribute__((target("avx2"))) void windowPairAvx2(const float* src, const float* window, float* left,
                                                     float* right, int64_t count)
{
    int64_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const float* at = src + 2 * k;
        // The audio one window length on: the next windows' new frames, which
        // are otherwise a stall on memory at the start of each of them.
        __builtin_prefetch(at + 2 * count, 0, 2);
        // l0 r0 l1 r1 | l4 r4 l5 r5 and l2 r2 l3 r3 | l6 r6 l7 r7
        const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(at)), _mm_loadu_ps(at + 8), 1);
        const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(at + 4)), _mm_loadu_ps(at + 12), 1);
        const __m256 w = _mm256_loadu_ps(window + k);
        _mm256_storeu_ps(left + k, _mm256_mul_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), w));
        _mm256_storeu_ps(right + k, _mm256_mul_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)), w));
    }
    windowPairPlain(src + 2 * k, window + k, left + k, right + k, count - k);
}
#endif

void windowPair(const float* src, const float* window, float* left, float* right, int64_t count)
{
#if defined(__x86_64__)
    if (platform::hasAvx2()) {
        windowPairAvx2(src, window, left, right, count);
        return;
    }
#endif
    windowPairPlain(src, window, left, right, count);
}

void windowPairsPlain(const float* src, const float* window, float* pairs, int64_t count)
{
    for (int64_t k = 0; k < count; ++k) {
        pairs[2 * k] = src[2 * k] * window[k];
        pairs[2 * k + 1] = src[2 * k + 1] * window[k];
    }
}

#if defined(__x86_64__)
// Eight frames at a time: each window value twice over, in lane order, times
// the samples as they lie. Prefetches like windowPairAvx2.
__attribute__((target("avx2"))) void windowPairsAvx2(const float* src, const float* window, float* pairs,
                                                      int64_t count)
{
    const __m256i firstFour = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i lastFour = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    int64_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const float* at = src + 2 * k;
        __builtin_prefetch(at + 2 * count, 0, 2);
        const __m256 w = _mm256_loadu_ps(window + k);
        _mm256_storeu_ps(pairs + 2 * k, _mm256_mul_ps(_mm256_loadu_ps(at), _mm256_permutevar8x32_ps(w, firstFour)));
        _mm256_storeu_ps(pairs + 2 * k + 8,
                         _mm256_mul_ps(_mm256_loadu_ps(at + 8), _mm256_permutevar8x32_ps(w, lastFour)));
    }
    windowPairsPlain(src + 2 * k, window + k, pairs + 2 * k, count - k);
}
#endif

void windowPairs(const float* src, const float* window, float* pairs, int64_t count)
{
#if defined(__x86_64__)
    if (platform::hasAvx2()) {
        windowPairsAvx2(src, window, pairs, count);
        return;
    }
#endif
    windowPairsPlain(src, window, pairs, count);
}

} // namespace

void windowedStereoPairs(const AudioEditorBuffer& audio, int64_t start, const std::vector<float>& window,
                         float* pairs)
{
    const int64_t n = static_cast<int64_t>(window.size());
    const int64_t kLo = std::clamp<int64_t>(-start, 0, n);
    const int64_t kHi = std::clamp<int64_t>(audio.frameCount() - start, kLo, n);
    std::fill(pairs, pairs + 2 * kLo, 0.0f);
    if (kHi > kLo)
        windowPairs(audio.samples().data() + (start + kLo) * 2, window.data() + kLo, pairs + 2 * kLo, kHi - kLo);
    std::fill(pairs + 2 * kHi, pairs + 2 * n, 0.0f);
}

void windowedStereoFrames(const AudioEditorBuffer& audio, int64_t start, const std::vector<float>& window, float* left,
                          float* right)
{
    const int64_t n = static_cast<int64_t>(window.size());
    const int64_t kLo = std::clamp<int64_t>(-start, 0, n);
    const int64_t kHi = std::clamp<int64_t>(audio.frameCount() - start, kLo, n);
    std::fill(left, left + kLo, 0.0f);
    std::fill(right, right + kLo, 0.0f);
    if (kHi > kLo)
        windowPair(audio.samples().data() + (start + kLo) * 2, window.data() + kLo, left + kLo, right + kLo, kHi - kLo);
    std::fill(left + kHi, left + n, 0.0f);
    std::fill(right + kHi, right + n, 0.0f);
}

void windowedFrame(const AudioEditorBuffer& audio, int64_t channel, int64_t start, const std::vector<float>& window,
                   float* frame)
{
    const int64_t n = static_cast<int64_t>(window.size());
    const int64_t channels = audio.channels;
    const int64_t kLo = std::clamp<int64_t>(-start, 0, n);
    const int64_t kHi = std::clamp<int64_t>(audio.frameCount() - start, kLo, n);
    std::fill(frame, frame + kLo, 0.0f);
    if (kHi > kLo) {
        const float* src = audio.samples().data() + (start + kLo) * channels + channel;
        const float* w = window.data() + kLo;
        if (channels == 1)
            windowStrided<1>(src, 1, w, frame + kLo, kHi - kLo);
        else if (channels == 2)
            windowStrided<2>(src, 2, w, frame + kLo, kHi - kLo);
        else
            windowStrided<0>(src, channels, w, frame + kLo, kHi - kLo);
    }
    std::fill(frame + kHi, frame + n, 0.0f);
}

} // namespace zorv::AudioEditorSpectral
