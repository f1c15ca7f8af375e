#pragma once

#include "dsp/spectral/AudioEditorSpectralGeometry.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zorv::AudioEditorSpectral {

// The band stage of the analysis: the magnitude of each of the bandCount
// bands from one column's squared bin magnitudes power[0 ... N/2]. A band
// reaching over bins lo ... hi takes the largest of them (as std::max_element
// finds it); a band narrower than a bin interpolates between the magnitudes
// of the two bins around its centre. Magnitudes are scaled so that a
// full-scale sine on a bin centre reads 1: sqrt(power) x 2 / N.
class BandTable {
public:
    BandTable(int64_t sampleRate, int64_t n);

    // out[b] for every band (out holds bandCount floats). Takes the vector
    // path where the processor has one; every path gives the same bits.
    void magnitudes(const float* power, float* out) const;

    // The portable path, and the vector one (only where platform::hasAvx2()): public
    // so that the tests can hold one to the other.
    void magnitudesPlain(const float* power, float* out) const;
#if defined(__x86_64__)
    void magnitudesAvx2(const float* power, float* out) const;
#endif

    // A band taking the largest power of bins lo ... lo + width - 1, for a
    // width known by where it is kept (public for the band stage's helpers).
    struct Reach {
        int32_t band = 0;
        int32_t lo = 0;
    };
    // Bands up to this many bins wide are kept by width.
    static constexpr int narrowest = 7;

private:
    struct Wide {
        int32_t band = 0;
        int32_t lo = 0;
        int32_t count = 8;
    };
    // A band interpolated between bins j and j + 1 (j held below N / 2).
    struct Between {
        int32_t band = 0;
        int32_t j = 0;
    };

    // low[b]: the peak power of a reaching band, or the power of bin j of an
    // interpolated one; high[b]: bin j + 1's power (interpolated bands only,
    // 0 elsewhere). The square roots are then taken over whole arrays.
    void collect(const float* power, float* low, float* high) const;

    // narrow_[w - 1]: the bands w bins wide, w = 1 ... narrowest; one
    // unrolled loop per width leaves no loop exit to mispredict.
    std::array<std::vector<Reach>, narrowest> narrow_;
    std::vector<Wide> wide_;
    std::vector<Between> betweens_;
    // Per band: the weight of bin j + 1 (0 for reaching bands), and all bits
    // set where the band is interpolated.
    alignas(32) std::array<float, bandCount> fraction_{};
    alignas(32) std::array<int32_t, bandCount> interpolated_{};
    // Per group of eight bands: whether any of them is interpolated.
    std::array<bool, bandCount / 8> groupInterpolates_{};
    float scale_ = 0.0f;
};

} // namespace zorv::AudioEditorSpectral
