// RealFft against FFTW used directly: the same 2048-point real transforms.
// Our side gets the arrays the editor's callers hand it: the AlignedFloats
// buffers they own ("RealFft2048"), and for the forward transform also an
// input one float past such a start, as a pointer into the middle of a
// caller's array would be ("RealFft2048Unaligned"), which RealFft copies so
// as to run the aligned plan. FFTW's side is always its best: its own aligned
// arrays and a plan with RealFft's flags (FFTW_ESTIMATE, forward input
// preserved). RealFft adds the repacking into split real/imag halves with the
// factor 2.
#include "support/Bench.h"

#include "platform/numeric/AlignedAllocator.h"
#include "platform/numeric/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using zorv::platform::AlignedFloats;

constexpr int size = 2048;

AlignedFloats testSignal()
{
    AlignedFloats x(size);
    for (int i = 0; i < size; ++i)
        x[std::size_t(i)] = float(std::sin(0.05 * i) + 0.25 * std::sin(1.3 * i));
    return x;
}

// The input starts `offset` floats into the caller's aligned array.
void forwardZorv(benchmark::State& state, std::size_t offset)
{
    const zorv::platform::RealFft fft(size);
    const auto signal = testSignal();
    AlignedFloats input(size + offset);
    std::copy(signal.begin(), signal.end(), input.begin() + std::ptrdiff_t(offset));
    AlignedFloats real(size / 2), imag(size / 2);
    for (auto _ : state) {
        fft.forward(input.data() + offset, real.data(), imag.data());
        benchmark::DoNotOptimize(real.data());
        benchmark::DoNotOptimize(imag.data());
        benchmark::ClobberMemory();
    }
}

void forwardAligned(benchmark::State& state)
{
    forwardZorv(state, 0);
}

void forwardUnaligned(benchmark::State& state)
{
    forwardZorv(state, 1);
}

void forwardPeer(benchmark::State& state)
{
    float* input = fftwf_alloc_real(size);
    fftwf_complex* spectrum = fftwf_alloc_complex(size / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, input, spectrum, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    const auto signal = testSignal();
    std::memcpy(input, signal.data(), sizeof(float) * size);
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(spectrum);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(spectrum);
    fftwf_free(input);
}

void inverseZorv(benchmark::State& state)
{
    const zorv::platform::RealFft fft(size);
    const auto signal = testSignal();
    AlignedFloats real(size / 2), imag(size / 2), output(size);
    fft.forward(signal.data(), real.data(), imag.data());
    for (auto _ : state) {
        fft.inverse(real.data(), imag.data(), output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

// FFTW's complex-to-real transform destroys its input, so the peer copies the
// spectrum in before every run, as RealFft copies (and repacks) it.
void inversePeer(benchmark::State& state)
{
    fftwf_complex* spectrum = fftwf_alloc_complex(size / 2 + 1);
    fftwf_complex* work = fftwf_alloc_complex(size / 2 + 1);
    float* output = fftwf_alloc_real(size);
    const auto signal = testSignal();
    std::memcpy(output, signal.data(), sizeof(float) * size);
    const fftwf_plan forward = fftwf_plan_dft_r2c_1d(size, output, spectrum, FFTW_ESTIMATE);
    fftwf_execute(forward);
    const fftwf_plan plan = fftwf_plan_dft_c2r_1d(size, work, output, FFTW_ESTIMATE);
    for (auto _ : state) {
        std::memcpy(work, spectrum, sizeof(fftwf_complex) * (size / 2 + 1));
        fftwf_execute(plan);
        benchmark::DoNotOptimize(output);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_destroy_plan(forward);
    fftwf_free(output);
    fftwf_free(work);
    fftwf_free(spectrum);
}

} // namespace

BENCHMARK(forwardAligned)->Name("RealFft2048/zorv")->UseRealTime();
BENCHMARK(forwardPeer)->Name("RealFft2048/peer")->UseRealTime();
ZORV_FIGURE_TARGET("RealFft2048", 1.1);

// The copy of the input adds about half the repacking's cost again.
BENCHMARK(forwardUnaligned)->Name("RealFft2048Unaligned/zorv")->UseRealTime();
BENCHMARK(forwardPeer)->Name("RealFft2048Unaligned/peer")->UseRealTime();
ZORV_FIGURE_TARGET("RealFft2048Unaligned", 1.25);

BENCHMARK(inverseZorv)->Name("RealFftInverse2048/zorv")->UseRealTime();
BENCHMARK(inversePeer)->Name("RealFftInverse2048/peer")->UseRealTime();
ZORV_FIGURE_TARGET("RealFftInverse2048", 1.1);
