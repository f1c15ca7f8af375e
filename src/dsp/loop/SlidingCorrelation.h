#pragma once

#include "platform/numeric/RealFft.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zorv {

// Correlates many templates of one length M against one fixed signal y:
//
//     out[k] = sum over j < M of h[j] * y[k + j],   k = 0 ... y.size() - M
//
// all in single precision. Long output runs go through overlap-save FFT
// convolution: the signal's block spectra are made once in the constructor,
// so each template costs one forward transform plus one inverse transform per
// block of outputs. Short runs (or templates too long for the FFT) use the
// plain sliding dot products, written so that the compiler vectorises them.
// Both give the same values within float rounding.
//
// correlate() is const and may run on many threads at once.
class SlidingCorrelation {
public:
    // `useFft` asks for the transform; it is ignored when M is too long for it.
    SlidingCorrelation(std::vector<float> signal, int64_t templateLength, bool useFft);

    int64_t templateLength() const { return length_; }
    // The number of outputs: signal length - M + 1, or 0.
    int64_t outputCount() const { return outputs_; }

    // A template made ready for correlate(): its spectrum, or itself.
    struct Template {
        std::vector<float> values; // the template (direct), or its packed spectrum
    };
    // h: templateLength() values.
    Template prepare(std::span<const float> h) const;

    // Writes out[i] for outputs first ... first + count - 1 (clipped to
    // 0 ... outputCount() - 1 by the caller).
    void correlate(const Template& h, int64_t first, int64_t count, float* out) const;

    // Outputs come in runs of this many (one transform block each); callers
    // that work piecewise cut their pieces at multiples of it.
    int64_t blockOutputs() const { return fft_ ? step_ : 4096; }

    // The transform size worth using for a template of length m, or nothing
    // when the template is too long for it.
    static std::optional<int> fftSizeFor(int64_t m);

private:
    void correlateDirect(const float* h, int64_t first, int64_t count, float* out) const;
    void correlateFft(const float* spectrum, int64_t first, int64_t count, float* out) const;

    std::vector<float> signal_;
    int64_t length_;
    int64_t outputs_;
    std::optional<platform::RealFft> fft_;
    int64_t step_ = 0;                      // outputs per block
    std::vector<float> blockSpectra_;       // per block: size/2 real, then size/2 imaginary
};

} // namespace zorv
