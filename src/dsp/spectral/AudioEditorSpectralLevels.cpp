#include "dsp/spectral/AudioEditorSpectralLevels.h"

#include "platform/numeric/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zorv::AudioEditorSpectral {

namespace {

// The smallest magnitude whose level is at least k (1 ... 255), by bisection
// over the bit patterns of the floats from 0 to 1 (level 255).
float levelThreshold(int k)
{
    uint32_t low = 0;
    uint32_t high = std::bit_cast<uint32_t>(1.0f);
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        if (levelOfMagnitude(std::bit_cast<float>(mid)) >= k)
            high = mid;
        else
            low = mid;
    }
    return std::bit_cast<float>(high);
}

} // namespace

uint8_t levelOfMagnitude(float v)
{
    const float level = (20.0f * std::log10(std::max(1e-7f, v)) + 120.0f) / 120.0f * 255.0f;
    if (!(level > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::round(std::min(level, 255.0f)));
}

const LevelTable& LevelTable::shared()
{
    static const LevelTable table;
    return table;
}

LevelTable::LevelTable()
{
    // thresholds[k - 1]: the smallest magnitude of level k, k = 1 ... 255.
    std::array<float, 255> thresholds{};
    for (int k = 1; k <= 255; ++k)
        thresholds[static_cast<std::size_t>(k - 1)] = levelThreshold(k);

    lowestBits_ = std::bit_cast<uint32_t>(thresholds.front()) >> bucketShift << bucketShift;
    highestBits_ = std::bit_cast<uint32_t>(thresholds.back());
    const uint32_t count = ((highestBits_ - lowestBits_) >> bucketShift) + 1;
    buckets_.resize(count);
    for (uint32_t b = 0; b < count; ++b) {
        const uint32_t startBits = lowestBits_ + (b << bucketShift);
        const float start = std::bit_cast<float>(startBits);
        const float end = std::bit_cast<float>(startBits + (1u << bucketShift));
        // The thresholds up to the bucket's start count as its lowest level.
        const auto next = std::upper_bound(thresholds.begin(), thresholds.end(), start);
        const auto inside = std::lower_bound(next, thresholds.end(), end) - next;
        if (inside > 1)
            throw std::logic_error("LevelTable: more than one level threshold in a bucket");
        const uint32_t offset = inside == 1 ? std::bit_cast<uint32_t>(*next) - startBits : withinBucket + 1;
        buckets_[b] = static_cast<uint32_t>(next - thresholds.begin()) | offset << offsetShift;
    }
}

void LevelTable::levels(const float* v, uint8_t* out, int count) const
{
#if defined(__x86_64__)
    const bool avx2 = platform::hasAvx2();
    if (avx2) {
        levelsAvx2(v, out, count);
        return;
    }
#endif
    levelsPlain(v, out, count);
}

void LevelTable::levelsPlain(const float* v, uint8_t* out, int count) const
{
    // The table is read into locals first: byte stores may alias anything,
    // and would otherwise make the compiler reload it for every value.
    const uint32_t* buckets = buckets_.data();
    const uint32_t lowest = lowestBits_, highest = highestBits_;
    for (int i = 0; i < count; ++i)
        out[i] = lookup(v[i], buckets, lowest, highest);
}

#if defined(__x86_64__)
// lookup() eight values at a time, the table reads as gathers. Bit patterns
// compare as signed integers here, which orders them as the floats for
// every positive value; the others (and NaN) read 0 before that matters.
__attribute__((target("avx2"))) void LevelTable::levelsAvx2(const float* v, uint8_t* out, int count) const
{
    const __m256i lowest = _mm256_set1_epi32(static_cast<int32_t>(lowestBits_));
    const __m256i highest = _mm256_set1_epi32(static_cast<int32_t>(highestBits_));
    const __m256i belowLowest = _mm256_set1_epi32(static_cast<int32_t>(lowestBits_) - 1);
    const __m256i belowHighest = _mm256_set1_epi32(static_cast<int32_t>(highestBits_) - 1);
    const __m256i lowByte = _mm256_set1_epi32(0xff);
    const __m256i offsetMask = _mm256_set1_epi32(static_cast<int32_t>(withinBucket));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i top = _mm256_set1_epi32(255);
    const int* buckets = reinterpret_cast<const int*>(buckets_.data());
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 x = _mm256_loadu_ps(v + i);
        const __m256i bits = _mm256_castps_si256(x);
        // Held to the table's range so that the gather stays inside it.
        const __m256i held = _mm256_min_epi32(_mm256_max_epi32(bits, lowest), highest);
        const __m256i entry =
            _mm256_i32gather_epi32(buckets, _mm256_srli_epi32(_mm256_sub_epi32(held, lowest), bucketShift), 4);
        // base + 1, less 1 (a true compare is -1) while the threshold is
        // above the value.
        const __m256i below = _mm256_cmpgt_epi32(_mm256_srli_epi32(entry, offsetShift), _mm256_and_si256(bits, offsetMask));
        __m256i level = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(entry, lowByte), one), below);
        level = _mm256_blendv_epi8(level, top, _mm256_cmpgt_epi32(bits, belowHighest));
        const __m256i counted = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GT_OQ)),
                                                 _mm256_cmpgt_epi32(bits, belowLowest));
        level = _mm256_and_si256(level, counted);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(level), _mm256_extracti128_si256(level, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
    levelsPlain(v + i, out + i, count - i);
}
#endif

} // namespace zorv::AudioEditorSpectral
