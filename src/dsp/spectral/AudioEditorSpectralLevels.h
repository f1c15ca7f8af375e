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
// it (found once over the float bit patterns). The positive floats are cut
// into buckets by their exponent and top five mantissa bits: a ratio of at
// most 1 + 1/32 (0.27 dB) across a bucket, less than the 0.47 dB between
// levels, so at most one threshold lies inside a bucket. A bucket holds the
// level of its lowest value and where that threshold lies among its bit
// patterns, in one 32-bit entry: a lookup is one table read and one integer
// compare. The table takes about 3 KB, so it stays in the first-level cache
// beside the FFT's working set.
class LevelTable {
public:
    static const LevelTable& shared();

    uint8_t level(float v) const { return lookup(v, buckets_.data(), lowestBits_, highestBits_); }

    // out[i] = level(v[i]) for i < count. Takes the vector path where the
    // processor has one; every path gives the same bytes.
    void levels(const float* v, uint8_t* out, int count) const;

    // The portable path, and the vector one (only where platform::hasAvx2()): public
    // so that the tests can hold one to the other.
    void levelsPlain(const float* v, uint8_t* out, int count) const;
#if defined(__x86_64__)
    void levelsAvx2(const float* v, uint8_t* out, int count) const;
#endif

private:
    static constexpr int bucketShift = 23 - 5; // keep the exponent and 5 mantissa bits
    static constexpr uint32_t withinBucket = (1u << bucketShift) - 1;
    // An entry: the bucket's lowest level in the low byte; above it, the
    // offset of the next level's threshold from the bucket's first bit
    // pattern, or 1 << bucketShift (never reached) when it lies beyond.
    static constexpr int offsetShift = 8;

    LevelTable();

    static uint8_t lookup(float v, const uint32_t* buckets, uint32_t lowest, uint32_t highest)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        if (!(v > 0.0f) || bits < lowest) // also NaN
            return 0;
        if (bits >= highest)
            return 255;
        const uint32_t entry = buckets[(bits - lowest) >> bucketShift];
        return static_cast<uint8_t>((entry & 0xff) + ((bits & withinBucket) >= (entry >> offsetShift)));
    }

    std::vector<uint32_t> buckets_;
    uint32_t lowestBits_ = 0; // bit pattern of the first bucket's start (a multiple of the bucket size)
    uint32_t highestBits_ = 0; // the threshold of level 255
};

} // namespace zorv::AudioEditorSpectral
