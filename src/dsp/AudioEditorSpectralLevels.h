#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace zorv::AudioEditorSpectral {

// The spectrogram level of a band magnitude (1 = a full-scale sine on a bin
// centre): (20 log10(max(1e-7, v)) + 120) / 120 x 255, 0 when not positive,
// else held to 255 and rounded half away from zero.
uint8_t levelOfMagnitude(float v);

// levelOfMagnitude without a logarithm, for the analysis's millions of
// cells: the same level for every float.
//
// The formula is monotonic, so each level k has a smallest magnitude reaching
// it. The positive floats are cut into buckets by their exponent and top six
// mantissa bits (a ratio of at most 1/64 across a bucket, far less than the
// 0.47 dB between levels); a bucket knows the level of its lowest value, and
// at most the next two thresholds lie inside it. The thresholds are found
// over the float bit patterns. Both tables together take under 3 KB, so they
// stay in the first-level cache beside the FFT's working set.
class LevelTable {
public:
    static const LevelTable& shared();

    uint8_t level(float v) const { return lookup(v, bases_.data(), thresholds_.data(), lowestBits_, highestBits_); }

    // out[i] = level(v[i]) for i < count. The table is read into locals
    // first: byte stores may alias anything, and would otherwise make the
    // compiler reload it for every value.
    void levels(const float* v, uint8_t* out, int count) const
    {
        const uint8_t* bases = bases_.data();
        const float* thresholds = thresholds_.data();
        const uint32_t lowest = lowestBits_, highest = highestBits_;
        for (int i = 0; i < count; ++i)
            out[i] = lookup(v[i], bases, thresholds, lowest, highest);
    }

private:
    static constexpr int bucketShift = 23 - 6; // keep the exponent and 6 mantissa bits

    LevelTable();

    static uint8_t lookup(float v, const uint8_t* bases, const float* thresholds, uint32_t lowest, uint32_t highest)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        if (!(v > 0.0f) || bits < lowest) // also NaN
            return 0;
        if (bits >= highest)
            return 255;
        const unsigned base = bases[(bits - lowest) >> bucketShift];
        return static_cast<uint8_t>(base + (v >= thresholds[base + 1]) + (v >= thresholds[base + 2]));
    }

    // The level of each bucket's lowest value.
    std::vector<uint8_t> bases_;
    // thresholds_[k]: the smallest magnitude of level k (1 ... 255); infinity
    // above, so that base + 2 may always be read.
    std::array<float, 258> thresholds_{};
    uint32_t lowestBits_ = 0; // bit pattern of the first bucket's start
    uint32_t highestBits_ = 0;
};

} // namespace zorv::AudioEditorSpectral
