#include "dsp/loop/SlidingCorrelation.h"

#include "platform/numeric/AlignedAllocator.h"

#include <algorithm>

namespace zorv {

namespace {

int64_t nextPowerOfTwo(int64_t n)
{
    int64_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Complex products of two packed spectra (the first slot holds DC in the real
// and Nyquist in the imaginary part, both real values).
void multiplyPacked(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* re, float* im,
                    int64_t half)
{
    re[0] = aRe[0] * bRe[0];
    im[0] = aIm[0] * bIm[0];
    for (int64_t k = 1; k < half; ++k) {
        re[k] = aRe[k] * bRe[k] - aIm[k] * bIm[k];
        im[k] = aRe[k] * bIm[k] + aIm[k] * bRe[k];
    }
}

} // namespace

std::optional<int> SlidingCorrelation::fftSizeFor(int64_t m)
{
    if (m < 1 || 2 * m > platform::RealFft::maxSize)
        return std::nullopt;
    // About eight template lengths per block keeps the cost per output near
    // its minimum; at least twice the template so a block yields outputs.
    const int64_t size = std::clamp<int64_t>(nextPowerOfTwo(8 * m), nextPowerOfTwo(2 * m), platform::RealFft::maxSize);
    return static_cast<int>(std::max<int64_t>(size, platform::RealFft::minSize));
}

SlidingCorrelation::SlidingCorrelation(std::vector<float> signal, int64_t templateLength, bool useFft)
    : signal_(std::move(signal))
    , length_(std::max<int64_t>(1, templateLength))
    , outputs_(std::max<int64_t>(0, static_cast<int64_t>(signal_.size()) - length_ + 1))
{
    const std::optional<int> size = useFft ? fftSizeFor(length_) : std::nullopt;
    if (!size || outputs_ == 0)
        return;
    fft_.emplace(*size);
    const int64_t n = *size;
    const int64_t half = n / 2;
    step_ = n - length_ + 1;
    const int64_t blocks = (outputs_ + step_ - 1) / step_;
    blockSpectra_.resize(static_cast<std::size_t>(blocks * n));
    platform::AlignedFloats block(static_cast<std::size_t>(n));
    const int64_t total = static_cast<int64_t>(signal_.size());
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t from = b * step_;
        const int64_t take = std::min(n, total - from);
        std::fill(std::copy_n(signal_.begin() + from, take, block.begin()), block.end(), 0.0f);
        float* spectrum = blockSpectra_.data() + b * n;
        fft_->forward(block.data(), spectrum, spectrum + half);
    }
}

SlidingCorrelation::Template SlidingCorrelation::prepare(std::span<const float> h) const
{
    Template prepared;
    if (!fft_) {
        prepared.values.assign(h.begin(), h.end());
        prepared.values.resize(static_cast<std::size_t>(length_), 0.0f);
        return prepared;
    }
    // Correlating with h is convolving with h reversed. The product of two
    // packed spectra is four times the product of the transforms and the
    // inverse adds a factor of the size: the template carries 1 / (4 n).
    const int64_t n = fft_->size();
    const int64_t half = n / 2;
    platform::AlignedFloats reversed(static_cast<std::size_t>(n), 0.0f);
    const int64_t m = std::min<int64_t>(length_, static_cast<int64_t>(h.size()));
    for (int64_t j = 0; j < m; ++j)
        reversed[static_cast<std::size_t>(length_ - 1 - j)] = h[static_cast<std::size_t>(j)];
    prepared.values.resize(static_cast<std::size_t>(n));
    fft_->forward(reversed.data(), prepared.values.data(), prepared.values.data() + half);
    const float scale = 1.0f / (4.0f * static_cast<float>(n));
    for (float& v : prepared.values)
        v *= scale;
    return prepared;
}

void SlidingCorrelation::correlate(const Template& h, int64_t first, int64_t count, float* out) const
{
    first = std::max<int64_t>(0, first);
    count = std::min(count, outputs_ - first);
    if (count <= 0)
        return;
    if (fft_)
        correlateFft(h.values.data(), first, count, out);
    else
        correlateDirect(h.values.data(), first, count, out);
}

// Template position outside, outputs inside: the inner loop runs over
// consecutive outputs and vectorises without reordering any sum.
void SlidingCorrelation::correlateDirect(const float* h, int64_t first, int64_t count, float* out) const
{
    std::fill(out, out + count, 0.0f);
    const float* y = signal_.data() + first;
    for (int64_t j = 0; j < length_; ++j) {
        const float hj = h[j];
        const float* yj = y + j;
        for (int64_t k = 0; k < count; ++k)
            out[k] += hj * yj[k];
    }
}

void SlidingCorrelation::correlateFft(const float* spectrum, int64_t first, int64_t count, float* out) const
{
    const int64_t n = fft_->size();
    const int64_t half = n / 2;
    // Per-thread scratch: callers correlate one block at a time, many times.
    thread_local platform::AlignedFloats product;
    thread_local platform::AlignedFloats block;
    product.resize(static_cast<std::size_t>(n));
    block.resize(static_cast<std::size_t>(n));
    const int64_t last = first + count; // exclusive
    for (int64_t b = first / step_; b * step_ < last; ++b) {
        const float* x = blockSpectra_.data() + b * n;
        multiplyPacked(x, x + half, spectrum, spectrum + half, product.data(), product.data() + half, half);
        fft_->inverse(product.data(), product.data() + half, block.data());
        // Block sample length - 1 + i is output b * step + i.
        const int64_t from = std::max(first, b * step_);
        const int64_t to = std::min(last, (b + 1) * step_);
        for (int64_t k = from; k < to; ++k)
            out[k - first] = block[static_cast<std::size_t>(k - b * step_ + length_ - 1)];
    }
}

} // namespace zorv
