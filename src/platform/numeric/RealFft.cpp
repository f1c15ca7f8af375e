#include "platform/numeric/RealFft.h"

#include "platform/numeric/CpuFeatures.h"

#include <fftw3.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

namespace zorv::platform {

// The plans of one size. The forward transforms run only the plan for aligned
// arrays, the others that or the FFTW_UNALIGNED one beside it
// (docs/ARCHITECTURE.md, "Stand-ins for system services").
struct RealFft::Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverseAligned = nullptr;
    fftwf_plan inverseUnaligned = nullptr;
    fftwf_plan pairAligned = nullptr;
    fftwf_plan pairUnaligned = nullptr;
};

namespace {

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};

// An array of floats on FFTW's alignment, one per thread and use, grown to the
// largest count the thread has asked of it.
class ThreadArray {
public:
    float* get(std::size_t count)
    {
        if (capacity_ < count) {
            buffer_.reset(fftwf_alloc_real(count));
            if (!buffer_)
                throw std::bad_alloc();
            capacity_ = count;
        }
        return buffer_.get();
    }

private:
    std::unique_ptr<float[], FftwFree> buffer_;
    std::size_t capacity_ = 0;
};

// The complex half spectrum (N/2 + 1 bins, interleaved re/im) that FFTW reads
// and writes.
fftwf_complex* threadSpectrum(int size)
{
    thread_local ThreadArray spectrum;
    return reinterpret_cast<fftwf_complex*>(spectrum.get(static_cast<std::size_t>(size) + 2));
}

bool isAligned(const float* p)
{
    return fftwf_alignment_of(const_cast<float*>(p)) == 0;
}

// Runs the aligned forward plan from input, or from an aligned copy of it when
// it is off FFTW's grid, into bins (which must be aligned).
void executeForward(fftwf_plan plan, const float* input, fftwf_complex* bins, int size)
{
    float* in = const_cast<float*>(input); // FFTW_PRESERVE_INPUT: never written
    if (!isAligned(input)) {
        thread_local ThreadArray copy;
        const auto count = static_cast<std::size_t>(size);
        in = copy.get(count);
        std::memcpy(in, input, count * sizeof(float));
    }
    fftwf_execute_dft_r2c(plan, in, bins);
}

// Splits FFTW's interleaved bins 0 ... half - 1 into doubled real and
// imaginary halves.
void unpackDoubledPlain(const float* __restrict bins, float* __restrict real, float* __restrict imag,
                        int half)
{
    for (int k = 0; k < half; ++k) {
        real[k] = 2.0f * bins[2 * k];
        imag[k] = 2.0f * bins[2 * k + 1];
    }
}

#if defined(__x86_64__)
// The same eight bins at a time. This pass is nearly all that RealFft adds to
// FFTW's own time, and the compiler's 128-bit version of it costs about a
// tenth of a 2048-point transform; 256-bit shuffles halve that.
__attribute__((target("avx2"))) void unpackDoubledAvx2(const float* bins, float* real, float* imag,
                                                       int half)
{
    const __m256 two = _mm256_set1_ps(2.0f);
    int k = 0;
    for (; k + 8 <= half; k += 8) {
        const __m256 low = _mm256_loadu_ps(bins + 2 * k);      // re0 im0 ... re3 im3
        const __m256 high = _mm256_loadu_ps(bins + 2 * k + 8); // re4 im4 ... re7 im7
        // Within each 128-bit lane: re0 re1 re4 re5 | re2 re3 re6 re7; then
        // swap the middle 64-bit pairs into order.
        const __m256d re = _mm256_castps_pd(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d im = _mm256_castps_pd(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256 reInOrder = _mm256_castpd_ps(_mm256_permute4x64_pd(re, _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 imInOrder = _mm256_castpd_ps(_mm256_permute4x64_pd(im, _MM_SHUFFLE(3, 1, 2, 0)));
        _mm256_storeu_ps(real + k, _mm256_mul_ps(two, reInOrder));
        _mm256_storeu_ps(imag + k, _mm256_mul_ps(two, imInOrder));
    }
    unpackDoubledPlain(bins + 2 * k, real + k, imag + k, half - k);
}
#endif

void unpackDoubled(const float* bins, float* real, float* imag, int half)
{
#if defined(__x86_64__)
    if (hasAvx2()) {
        unpackDoubledAvx2(bins, real, imag, half);
        return;
    }
#endif
    unpackDoubledPlain(bins, real, imag, half);
}

// Interleaves split halves into FFTW's bins 0 ... half - 1.
void packInterleavedPlain(const float* __restrict real, const float* __restrict imag, float* __restrict bins,
                          int half)
{
    for (int k = 0; k < half; ++k) {
        bins[2 * k] = real[k];
        bins[2 * k + 1] = imag[k];
    }
}

#if defined(__x86_64__)
// The inverse's counterpart of unpackDoubledAvx2: eight bins at a time.
__attribute__((target("avx2"))) void packInterleavedAvx2(const float* real, const float* imag, float* bins,
                                                         int half)
{
    int k = 0;
    for (; k + 8 <= half; k += 8) {
        const __m256 re = _mm256_loadu_ps(real + k);
        const __m256 im = _mm256_loadu_ps(imag + k);
        // Within each 128-bit lane: re0 im0 re1 im1 | re4 im4 re5 im5 and
        // re2 im2 re3 im3 | re6 im6 re7 im7; then the lanes into order.
        const __m256 low = _mm256_unpacklo_ps(re, im);
        const __m256 high = _mm256_unpackhi_ps(re, im);
        _mm256_storeu_ps(bins + 2 * k, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(bins + 2 * k + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
    packInterleavedPlain(real + k, imag + k, bins + 2 * k, half - k);
}
#endif

void packInterleaved(const float* real, const float* imag, float* bins, int half)
{
#if defined(__x86_64__)
    if (hasAvx2()) {
        packInterleavedAvx2(real, imag, bins, half);
        return;
    }
#endif
    packInterleavedPlain(real, imag, bins, half);
}

fftwf_plan checked(fftwf_plan plan)
{
    if (!plan)
        throw std::runtime_error("FFTW could not make a plan");
    return plan;
}

} // namespace

bool RealFft::isValidSize(int size)
{
    return size >= minSize && size <= maxSize && (size & (size - 1)) == 0;
}

RealFft::RealFft(int size)
    : size_(size)
{
    if (!isValidSize(size))
        throw std::invalid_argument("RealFft: size " + std::to_string(size)
                                    + " is not a power of two in 4 ... 65536");
    plans_ = &plansFor(size);
}

const RealFft::Plans& RealFft::plansFor(int size)
{
    // FFTW's planner is not thread-safe; executing a finished plan is.
    // The cache is never destroyed: RealFft handles may be used until the
    // process ends, so the plans must outlive every static destructor.
    static std::mutex lock;
    static auto& cache = *new std::map<int, Plans>;
    std::lock_guard guard(lock);
    if (auto found = cache.find(size); found != cache.end())
        return found->second;

    // FFTW_ESTIMATE plans without touching the arrays; they only fix the
    // alignment the aligned plans expect.
    std::unique_ptr<float[], FftwFree> samples(fftwf_alloc_real(static_cast<std::size_t>(size)));
    std::unique_ptr<fftwf_complex[], FftwFree> spectrum(
        fftwf_alloc_complex(static_cast<std::size_t>(size) / 2 + 1));
    std::unique_ptr<fftwf_complex[], FftwFree> pairs(fftwf_alloc_complex(static_cast<std::size_t>(size)));
    std::unique_ptr<fftwf_complex[], FftwFree> pairSpectrum(fftwf_alloc_complex(static_cast<std::size_t>(size)));
    if (!samples || !spectrum || !pairs || !pairSpectrum)
        throw std::bad_alloc();

    const unsigned forwardFlags = FFTW_ESTIMATE | FFTW_PRESERVE_INPUT;
    const unsigned inverseFlags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
    Plans plans;
    plans.forward = checked(fftwf_plan_dft_r2c_1d(size, samples.get(), spectrum.get(), forwardFlags));
    plans.inverseAligned = checked(fftwf_plan_dft_c2r_1d(size, spectrum.get(), samples.get(), inverseFlags));
    plans.inverseUnaligned = checked(
        fftwf_plan_dft_c2r_1d(size, spectrum.get(), samples.get(), inverseFlags | FFTW_UNALIGNED));
    plans.pairAligned = checked(
        fftwf_plan_dft_1d(size, pairs.get(), pairSpectrum.get(), FFTW_FORWARD, forwardFlags));
    plans.pairUnaligned = checked(fftwf_plan_dft_1d(size, pairs.get(), pairSpectrum.get(), FFTW_FORWARD,
                                                    forwardFlags | FFTW_UNALIGNED));
    return cache.emplace(size, plans).first->second;
}

void RealFft::forward(const float* input, float* real, float* imag) const
{
    fftwf_complex* spectrum = threadSpectrum(size_);
    executeForward(plans_->forward, input, spectrum, size_);

    // Bin 0's imaginary part is always 0; its slot carries the Nyquist bin.
    const int half = size_ / 2;
    unpackDoubled(&spectrum[0][0], real, imag, half);
    imag[0] = 2.0f * spectrum[half][0];
}

void RealFft::inverse(const float* real, const float* imag, float* output) const
{
    fftwf_complex* spectrum = threadSpectrum(size_);
    const int half = size_ / 2;
    float* bins = &spectrum[0][0];
    // Bin 0's imaginary slot carries the Nyquist bin, which goes last.
    const float nyquist = imag[0];
    packInterleaved(real, imag, bins, half);
    bins[1] = 0.0f;
    bins[2 * half] = nyquist;
    bins[2 * half + 1] = 0.0f;

    fftwf_execute_dft_c2r(isAligned(output) ? plans_->inverseAligned : plans_->inverseUnaligned,
                          spectrum, output);
}

void RealFft::forwardBins(const float* input, float* bins) const
{
    if (isAligned(bins)) {
        executeForward(plans_->forward, input, reinterpret_cast<fftwf_complex*>(bins), size_);
        return;
    }
    fftwf_complex* spectrum = threadSpectrum(size_);
    executeForward(plans_->forward, input, spectrum, size_);
    std::memcpy(bins, spectrum, (static_cast<std::size_t>(size_) + 2) * sizeof(float));
}

void RealFft::inverseBins(float* bins, float* output) const
{
    const int half = size_ / 2;
    bins[1] = 0.0f;
    bins[2 * half + 1] = 0.0f;
    const bool aligned = isAligned(bins) && isAligned(output);
    fftwf_execute_dft_c2r(aligned ? plans_->inverseAligned : plans_->inverseUnaligned,
                          reinterpret_cast<fftwf_complex*>(bins), output);
}

void RealFft::forwardPair(const float* pairs, float* spectrum) const
{
    auto* in = reinterpret_cast<fftwf_complex*>(const_cast<float*>(pairs)); // FFTW_PRESERVE_INPUT
    auto* out = reinterpret_cast<fftwf_complex*>(spectrum);
    const bool aligned = isAligned(pairs) && isAligned(spectrum);
    fftwf_execute_dft(aligned ? plans_->pairAligned : plans_->pairUnaligned, in, out);
}

} // namespace zorv::platform
