#include "platform/numeric/RealFft.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

using namespace zorv::platform;

// The arrays the forward transforms hand FFTW, as FFTW gets them: this
// program's own fftwf_execute_dft_r2c comes before FFTW's in the link and
// counts each call, and each one with an array whose alignment is not that
// of the arrays the plans were made on (FFTW's fftwf_alloc ones), which FFTW
// requires of the arrays a plan runs on. Then it calls FFTW's.
namespace {

std::atomic<int> r2cCalls = 0;
std::atomic<int> r2cOffGrid = 0;

} // namespace

extern "C" void fftwf_execute_dft_r2c(const fftwf_plan plan, float* in, fftwf_complex* out)
{
    using Execute = void (*)(const fftwf_plan, float*, fftwf_complex*);
    static const auto fftw = reinterpret_cast<Execute>(::dlsym(RTLD_NEXT, "fftwf_execute_dft_r2c"));
    ++r2cCalls;
    if (fftwf_alignment_of(in) != 0 || fftwf_alignment_of(&out[0][0]) != 0)
        ++r2cOffGrid;
    fftw(plan, in, out);
}

namespace {

std::vector<float> randomSignal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (float& v : x)
        v = dist(rng);
    return x;
}

struct Packed {
    std::vector<double> real;
    std::vector<double> imag;
};

// The packed, doubled spectrum computed from the DFT's definition in double
// precision (X[k] = sum x[n] e^(-2 pi i k n / N)).
Packed referenceForward(const std::vector<float>& x)
{
    const std::size_t n = x.size();
    const std::size_t half = n / 2;
    std::vector<std::complex<double>> twiddle(n);
    for (std::size_t j = 0; j < n; ++j)
        twiddle[j] = std::polar(1.0, -2.0 * std::numbers::pi * double(j) / double(n));
    auto bin = [&](std::size_t k) {
        std::complex<double> sum = 0.0;
        for (std::size_t j = 0; j < n; ++j)
            sum += double(x[j]) * twiddle[(k * j) % n];
        return sum;
    };
    Packed p{std::vector<double>(half), std::vector<double>(half)};
    p.real[0] = 2.0 * bin(0).real();
    p.imag[0] = 2.0 * bin(half).real();
    for (std::size_t k = 1; k < half; ++k) {
        const auto X = bin(k);
        p.real[k] = 2.0 * X.real();
        p.imag[k] = 2.0 * X.imag();
    }
    return p;
}

struct Spectrum {
    std::vector<float> real;
    std::vector<float> imag;
};

Spectrum forward(const RealFft& fft, const std::vector<float>& x)
{
    const auto half = static_cast<std::size_t>(fft.size() / 2);
    Spectrum s{std::vector<float>(half), std::vector<float>(half)};
    fft.forward(x.data(), s.real.data(), s.imag.data());
    return s;
}

double maxDifference(const std::vector<float>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(double(a[i]) - b[i]));
    return worst;
}

double maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    return maxDifference(a, std::vector<double>(b.begin(), b.end()));
}

} // namespace

TEST(RealFft, ForwardIsTwiceThePlainDftInPackedForm)
{
    for (int n = 16; n <= 4096; n *= 2) {
        SCOPED_TRACE("size " + std::to_string(n));
        const RealFft fft(n);
        const auto x = randomSignal(n, unsigned(n));
        const auto got = forward(fft, x);
        const auto want = referenceForward(x);
        // Bins of uniform noise are about sqrt(N / 3) in size; single
        // precision keeps them to about a part in a million of that, while a
        // wrong packing, sign or scale is off by the bin size itself.
        const double tolerance = 2e-6 * std::sqrt(double(n)) * std::log2(double(n));
        EXPECT_LT(maxDifference(got.real, want.real), tolerance);
        EXPECT_LT(maxDifference(got.imag, want.imag), tolerance);
    }
}

TEST(RealFft, PackingOfSignalsWithKnownSpectra)
{
    constexpr int n = 16;
    constexpr double pi = std::numbers::pi;
    struct Case {
        const char* name;
        std::function<double(int)> signal;
        std::vector<double> real; // expected, N/2 values
        std::vector<double> imag;
    };
    auto only = [](int index, double value) {
        std::vector<double> v(n / 2, 0.0);
        v[std::size_t(index)] = value;
        return v;
    };
    const std::vector<double> zeros(n / 2, 0.0);
    const Case cases[] = {
        {"DC goes to real[0] as 2N", [](int) { return 1.0; }, only(0, 2.0 * n), zeros},
        {"Nyquist goes to imag[0] as 2N", [](int j) { return j % 2 ? -1.0 : 1.0; }, zeros, only(0, 2.0 * n)},
        {"cosine on bin 3 is real[3] = N", [](int j) { return std::cos(2 * pi * 3 * j / n); }, only(3, n), zeros},
        {"sine on bin 3 is imag[3] = -N", [](int j) { return std::sin(2 * pi * 3 * j / n); }, zeros, only(3, -n)},
        {"impulse is flat 2 everywhere", [](int j) { return j == 0 ? 1.0 : 0.0; },
         std::vector<double>(n / 2, 2.0), only(0, 2.0)},
    };
    const RealFft fft(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x(n);
        for (int j = 0; j < n; ++j)
            x[std::size_t(j)] = float(c.signal(j));
        const auto got = forward(fft, x);
        EXPECT_LT(maxDifference(got.real, c.real), 1e-4);
        EXPECT_LT(maxDifference(got.imag, c.imag), 1e-4);
    }
}

TEST(RealFft, InverseOfSinglePackedBins)
{
    constexpr int n = 16;
    constexpr double pi = std::numbers::pi;
    struct Case {
        const char* name;
        bool imagSlot;
        int index;
        std::function<double(int)> expected;
    };
    const Case cases[] = {
        {"real[0] is DC", false, 0, [](int) { return 1.0; }},
        {"imag[0] is Nyquist", true, 0, [](int j) { return j % 2 ? -1.0 : 1.0; }},
        {"real[2] is the bin and its conjugate", false, 2, [](int j) { return 2.0 * std::cos(2 * pi * 2 * j / n); }},
        {"imag[2] is the bin and its conjugate", true, 2, [](int j) { return -2.0 * std::sin(2 * pi * 2 * j / n); }},
    };
    const RealFft fft(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> real(n / 2, 0.0f), imag(n / 2, 0.0f), out(n);
        (c.imagSlot ? imag : real)[std::size_t(c.index)] = 1.0f;
        fft.inverse(real.data(), imag.data(), out.data());
        std::vector<double> want(n);
        for (int j = 0; j < n; ++j)
            want[std::size_t(j)] = c.expected(j);
        EXPECT_LT(maxDifference(out, want), 1e-5);
    }
}

TEST(RealFft, ForwardThenInverseIsTwoNTimesTheInputAtEverySize)
{
    for (int n = RealFft::minSize; n <= RealFft::maxSize; n *= 2) {
        SCOPED_TRACE("size " + std::to_string(n));
        const RealFft fft(n);
        const auto x = randomSignal(n, 7u + unsigned(n));
        const auto input = x;
        const auto s = forward(fft, x);
        const auto spectrum = s;
        std::vector<float> back(std::size_t(n), 0.0f);
        fft.inverse(s.real.data(), s.imag.data(), back.data());

        EXPECT_EQ(x, input) << "forward wrote into its input";
        EXPECT_EQ(s.real, spectrum.real) << "inverse wrote into its input";
        EXPECT_EQ(s.imag, spectrum.imag) << "inverse wrote into its input";
        double worst = 0.0;
        for (std::size_t j = 0; j < x.size(); ++j)
            worst = std::max(worst, std::abs(double(back[j]) / (2.0 * n) - double(x[j])));
        EXPECT_LT(worst, 1e-5);
    }
}

TEST(RealFft, ArraysOfAnyAlignmentGiveTheSameResult)
{
    constexpr int n = 1024;
    const RealFft fft(n);
    const auto x = randomSignal(n, 99);
    const auto aligned = forward(fft, x);

    // One float past an aligned start is misaligned for any SIMD width.
    std::vector<float> input(n + 1), real(n / 2 + 1), imag(n / 2 + 1), out(n + 1);
    std::copy(x.begin(), x.end(), input.begin() + 1);
    fft.forward(input.data() + 1, real.data() + 1, imag.data() + 1);
    // Another plan, so equal up to rounding.
    EXPECT_LT(maxDifference(std::vector<float>(real.begin() + 1, real.end()), aligned.real), 1e-3);
    EXPECT_LT(maxDifference(std::vector<float>(imag.begin() + 1, imag.end()), aligned.imag), 1e-3);

    fft.inverse(real.data() + 1, imag.data() + 1, out.data() + 1);
    for (int j = 0; j < n; ++j)
        ASSERT_NEAR(out[std::size_t(j) + 1] / (2.0f * n), x[std::size_t(j)], 1e-5) << "sample " << j;
}

TEST(RealFft, RefusesSizesThatAreNotPowersOfTwoInRange)
{
    for (int n : {0, -8, 1, 2, 3, 6, 100, 1000, 131072}) {
        EXPECT_FALSE(RealFft::isValidSize(n)) << n;
        EXPECT_THROW(RealFft{n}, std::invalid_argument) << n;
    }
    for (int n : {4, 8, 2048, 65536})
        EXPECT_TRUE(RealFft::isValidSize(n)) << n;
}

TEST(RealFft, OneObjectServesManyThreadsWhileOthersPlanNewSizes)
{
    constexpr int n = 2048;
    const RealFft shared(n);
    std::vector<std::vector<float>> inputs;
    std::vector<Spectrum> expected;
    for (unsigned i = 0; i < 8; ++i) {
        inputs.push_back(randomSignal(n, 1000 + i));
        expected.push_back(forward(shared, inputs.back()));
    }

    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // New sizes get planned under the planner lock meanwhile.
            const RealFft own(8192 << (t % 3));
            const auto mine = randomSignal(own.size(), unsigned(t));
            for (int round = 0; round < 200; ++round) {
                const std::size_t which = (t + std::size_t(round)) % inputs.size();
                const auto got = forward(shared, inputs[which]);
                if (maxDifference(got.real, expected[which].real) > 1e-3
                    || maxDifference(got.imag, expected[which].imag) > 1e-3)
                    ++failures[t];
                if (round % 50 == 0) {
                    const auto s = forward(own, mine);
                    std::vector<float> back(std::size_t(own.size()));
                    own.inverse(s.real.data(), s.imag.data(), back.data());
                    if (std::abs(back[5] / (2.0f * own.size()) - mine[5]) > 1e-4f)
                        ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

// FFTW's own layout must carry the very values of the packed form: the
// analysis and the render use it in place of the packing and promise results
// identical to the bit. Aligned and misaligned arrays take different plans,
// so both forms are run on arrays of the same alignment.
namespace {

// count floats starting `offset` floats past a 64-byte boundary.
float* placed(std::vector<float>& storage, std::size_t count, std::size_t offset)
{
    storage.assign(count + 16 + offset, 0.0f);
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    return storage.data() + ((64 - address % 64) % 64) / sizeof(float) + offset;
}

} // namespace

TEST(RealFft, BinLayoutMatchesThePackedFormToTheBit)
{
    for (int n : {4, 64, 2048}) {
        for (std::size_t offset : {std::size_t(0), std::size_t(1)}) {
            SCOPED_TRACE("size " + std::to_string(n) + " offset " + std::to_string(offset));
            const RealFft fft(n);
            const auto size = static_cast<std::size_t>(n), half = size / 2;
            const auto x = randomSignal(n, unsigned(n) + 7u);
            std::vector<float> inputStore, binStore, outStore, reStore, imStore;
            float* input = placed(inputStore, size, offset);
            float* b = placed(binStore, 2 * (half + 1), offset);
            float* out = placed(outStore, size, offset);
            float* re = placed(reStore, half, offset);
            float* im = placed(imStore, half, offset);
            std::copy(x.begin(), x.end(), input);

            fft.forward(input, re, im);
            fft.forwardBins(input, b);
            EXPECT_TRUE(std::equal(x.begin(), x.end(), input)) << "input changed";
            for (std::size_t k = 1; k < half; ++k) {
                ASSERT_EQ(2.0f * b[2 * k], re[k]) << "bin " << k;
                ASSERT_EQ(2.0f * b[2 * k + 1], im[k]) << "bin " << k;
            }
            EXPECT_EQ(2.0f * b[0], re[0]);
            EXPECT_EQ(2.0f * b[2 * half], im[0]);

            // Inverse of the same values both ways; garbage in the imaginary
            // parts of DC and Nyquist is ignored, as the packing has no room
            // for it.
            re[0] = b[0];
            im[0] = b[2 * half];
            for (std::size_t k = 1; k < half; ++k) {
                re[k] = b[2 * k];
                im[k] = b[2 * k + 1];
            }
            fft.inverse(re, im, out);
            const std::vector<float> viaPacked(out, out + size);
            b[1] = 123.0f;
            b[2 * half + 1] = -7.0f;
            fft.inverseBins(b, out);
            EXPECT_TRUE(std::equal(viaPacked.begin(), viaPacked.end(), out));
        }
    }
}

// Two real signals through one complex transform: each separated spectrum is
// the signal's own DFT, against the definition in double precision, at sizes
// small and large and at any alignment.
TEST(RealFft, APairTransformHoldsBothSignalsSpectra)
{
    for (int n : {4, 8, 64, 2048}) {
        for (std::size_t offset : {std::size_t(0), std::size_t(1)}) {
            SCOPED_TRACE("size " + std::to_string(n) + " offset " + std::to_string(offset));
            const RealFft fft(n);
            const auto size = static_cast<std::size_t>(n), half = size / 2;
            const auto a = randomSignal(n, unsigned(n) + 11u);
            const auto b = randomSignal(n, unsigned(n) + 12u);
            std::vector<float> pairStore, spectrumStore;
            float* pairs = placed(pairStore, 2 * size, offset);
            float* z = placed(spectrumStore, 2 * size, offset);
            for (std::size_t i = 0; i < size; ++i) {
                pairs[2 * i] = a[i];
                pairs[2 * i + 1] = b[i];
            }
            fft.forwardPair(pairs, z);
            EXPECT_EQ(pairs[1], b[0]) << "input changed";

            const Packed wantA = referenceForward(a), wantB = referenceForward(b);
            const double tolerance = 1e-4 * std::sqrt(double(n));
            for (std::size_t k = 1; k < half; ++k) {
                const std::size_t j = size - k;
                // Twice A[k] = Z[k] + conj Z[N - k]; twice B[k] = -i (Z[k] - conj Z[N - k]).
                EXPECT_NEAR(z[2 * k] + z[2 * j], wantA.real[k], tolerance) << k;
                EXPECT_NEAR(z[2 * k + 1] - z[2 * j + 1], wantA.imag[k], tolerance) << k;
                EXPECT_NEAR(z[2 * k + 1] + z[2 * j + 1], wantB.real[k], tolerance) << k;
                EXPECT_NEAR(z[2 * j] - z[2 * k], wantB.imag[k], tolerance) << k;
            }
            // DC and Nyquist of both: the real and imaginary parts of Z[0], Z[N/2].
            EXPECT_NEAR(2.0 * z[0], wantA.real[0], tolerance);
            EXPECT_NEAR(2.0 * z[1], wantB.real[0], tolerance);
            EXPECT_NEAR(2.0 * z[2 * half], wantA.imag[0], tolerance);
            EXPECT_NEAR(2.0 * z[2 * half + 1], wantB.imag[0], tolerance);
        }
    }
}

// The packed values are FFTW's own: twice the bins of a plain r2c plan made
// on FFTW's aligned arrays with the same planning flags, placed as the
// packing says, to the bit, whatever the alignment of the caller's arrays.
// (FFTW's plan for misaligned arrays is other code, with other rounding.)
// FFTW itself only ever gets arrays on the alignment its plan was made on.
namespace {

// The first index where a and b differ in their bits, or -1.
long firstBitDifference(const float* a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < b.size(); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return long(i);
    return -1;
}

// FFTW's r2c of x on its own aligned arrays: bins X[0] ... X[N/2], interleaved.
std::vector<float> fftwBins(const std::vector<float>& x)
{
    const int n = int(x.size());
    float* in = fftwf_alloc_real(x.size());
    fftwf_complex* out = fftwf_alloc_complex(x.size() / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    std::copy(x.begin(), x.end(), in);
    fftwf_execute(plan);
    std::vector<float> bins(&out[0][0], &out[0][0] + x.size() + 2);
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    return bins;
}

} // namespace

TEST(RealFft, ForwardTransformsAreFftwsAlignedPlanToTheBitAtAnyAlignment)
{
    for (int n : {16, 64, 2048, 65536}) {
        const auto size = static_cast<std::size_t>(n), half = size / 2;
        const auto x = randomSignal(n, unsigned(n) + 3u);
        const std::vector<float> bins = fftwBins(x);
        std::vector<float> wantReal(half), wantImag(half);
        for (std::size_t k = 0; k < half; ++k) {
            wantReal[k] = 2.0f * bins[2 * k];
            wantImag[k] = 2.0f * bins[2 * k + 1];
        }
        wantImag[0] = 2.0f * bins[2 * half];

        const RealFft fft(n);
        r2cCalls = 0;
        r2cOffGrid = 0;
        // 0: a cache line; 4: FFTW's 16-byte grid only, as plain new gives;
        // 1 to 3: off the grid.
        for (std::size_t offset : {0u, 4u, 1u, 2u, 3u}) {
            SCOPED_TRACE("size " + std::to_string(n) + " offset " + std::to_string(offset));
            std::vector<float> inputStore, reStore, imStore, binStore;
            float* input = placed(inputStore, size, offset);
            float* re = placed(reStore, half, offset);
            float* im = placed(imStore, half, offset);
            float* b = placed(binStore, 2 * half + 2, offset);
            std::copy(x.begin(), x.end(), input);

            fft.forward(input, re, im);
            EXPECT_EQ(firstBitDifference(re, wantReal), -1);
            EXPECT_EQ(firstBitDifference(im, wantImag), -1);
            fft.forwardBins(input, b);
            EXPECT_EQ(firstBitDifference(b, bins), -1);
            EXPECT_TRUE(std::equal(x.begin(), x.end(), input)) << "input changed";
            // Each transform handed FFTW its arrays once, on the plan's alignment.
            EXPECT_EQ(r2cCalls.exchange(0), 2);
            EXPECT_EQ(r2cOffGrid.exchange(0), 0) << "FFTW was handed an array off its grid";
        }
    }
}

// Many threads at once, each with its own signal in arrays off FFTW's grid
// (so each call goes through an aligned copy), each get the very bits one
// thread alone gets for its signal.
TEST(RealFft, ManyThreadsOffTheGridEachGetTheirOwnBits)
{
    constexpr int n = 32768;
    constexpr std::size_t threadCount = 8;
    constexpr int rounds = 100;
    const auto size = static_cast<std::size_t>(n), half = size / 2;
    struct Transform {
        const char* name;
        std::size_t outputs; // floats
        std::function<void(const RealFft&, const float* input, float* output)> run;
    };
    const Transform transforms[] = {
        {"forward", size, [half](const RealFft& fft, const float* input, float* out) {
             fft.forward(input, out, out + half);
         }},
        {"forwardBins", size + 2, [](const RealFft& fft, const float* input, float* out) {
             fft.forwardBins(input, out);
         }},
    };
    const RealFft fft(n);
    for (const Transform& transform : transforms) {
        SCOPED_TRACE(transform.name);
        // Thread t's arrays start 1 + t % 3 floats past a cache line.
        std::vector<std::vector<float>> inputStore(threadCount), outputStore(threadCount);
        std::vector<float*> inputs, outputs;
        std::vector<std::vector<float>> alone;
        for (std::size_t t = 0; t < threadCount; ++t) {
            inputs.push_back(placed(inputStore[t], size, 1 + t % 3));
            outputs.push_back(placed(outputStore[t], transform.outputs, 1 + t % 3));
            const auto x = randomSignal(n, 500 + unsigned(t));
            std::copy(x.begin(), x.end(), inputs[t]);
            transform.run(fft, inputs[t], outputs[t]);
            alone.emplace_back(outputs[t], outputs[t] + transform.outputs);
        }

        std::vector<int> differing(threadCount, 0);
        std::latch go(threadCount);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                go.arrive_and_wait();
                for (int round = 0; round < rounds; ++round) {
                    std::fill_n(outputs[t], transform.outputs, 0.0f);
                    transform.run(fft, inputs[t], outputs[t]);
                    if (firstBitDifference(outputs[t], alone[t]) != -1)
                        ++differing[t];
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(differing, std::vector<int>(threadCount, 0)) << "rounds with another thread's bits, per thread";
    }
}
