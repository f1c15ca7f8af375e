#pragma once

namespace zorv::platform {

// A real-input FFT of one power-of-two size N, in the packed form the signal
// code is written against:
//
//   forward: N real samples -> N/2 "real" and N/2 "imag" values, where
//     real[0] = 2 X[0]            (DC)
//     imag[0] = 2 X[N/2]          (Nyquist, also real)
//     real[k] = 2 Re X[k], imag[k] = 2 Im X[k]   for k = 1 ... N/2 - 1
//   with X[k] = sum x[n] e^(-2 pi i k n / N), the plain DFT. The output is
//   twice the transform.
//
//   inverse: the unnormalised inverse DFT of the spectrum that packing
//   describes (bins 1 ... N/2 - 1 with their conjugates), so forward then
//   inverse gives 2 N times the input.
//
// FFTW plans are made once per size for the whole process and never freed.
// An object is a cheap handle to them: forward and inverse are const and may
// run on many threads at once; once a thread has made each kind of call (and
// each alignment of input) at the largest size it uses, calls allocate
// nothing.
//
// The arrays may have any alignment, and the forward transforms give the
// same bits at every one; which FFTW plan runs for which, and why callers
// keep theirs in AlignedFloats: docs/ARCHITECTURE.md, "Stand-ins for system
// services".
class RealFft {
public:
    static constexpr int minSize = 4;
    static constexpr int maxSize = 65536;

    // True for the powers of two minSize ... maxSize.
    static bool isValidSize(int size);

    // Throws std::invalid_argument for a size isValidSize refuses.
    explicit RealFft(int size);

    int size() const { return size_; }

    // input: size() samples; real, imag: size() / 2 values each. The input is
    // left unchanged; the arrays must not overlap.
    void forward(const float* input, float* real, float* imag) const;

    // real, imag: size() / 2 values each (left unchanged); output: size()
    // samples.
    void inverse(const float* real, const float* imag, float* output) const;

    // The same transforms in FFTW's own layout, for hot loops that would only
    // undo the packing: bins holds the N/2 + 1 complex values X[0] ... X[N/2]
    // of the plain DFT, interleaved re, im (2 (N/2 + 1) floats; not doubled,
    // so forward's real[k] is exactly 2 bins[2k]).
    //
    // forwardBins leaves the input unchanged. inverseBins gives to the bit
    // what inverse() gives for the packing of the same values (real[k] =
    // bins[2k], imag[k] = bins[2k + 1], imag[0] = bins[N]): the imaginary
    // parts of bins 0 and N/2 count as 0, and bins may be overwritten. The
    // arrays must not overlap.
    void forwardBins(const float* input, float* bins) const;
    void inverseBins(float* bins, float* output) const;

    // The transforms of two real signals a and b at once, as the one complex
    // DFT of a + i b: pairs holds a0 b0 a1 b1 ... (2 N floats, the layout of
    // interleaved stereo), spectrum gets Z[0] ... Z[N - 1] interleaved re, im
    // (2 N floats), Z[k] = A[k] + i B[k]. Then, with Z[N] = Z[0],
    //   A[k] = (Z[k] + conj Z[N - k]) / 2,  B[k] = (Z[k] - conj Z[N - k]) / 2i.
    // For small sizes one complex transform costs well under two real ones.
    // The values equal forwardBins' up to rounding, not to the bit.
    void forwardPair(const float* pairs, float* spectrum) const;

private:
    struct Plans;
    static const Plans& plansFor(int size);

    int size_;
    const Plans* plans_;
};

} // namespace zorv::platform
