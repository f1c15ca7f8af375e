#pragma once

#include <cstdint>

namespace zorv::AudioEditorOps::detail {

// The sum of a[i] * b[i] over `count` floats, in single precision. Eight
// running partial sums let the compiler keep them in one vector register; the
// order of the additions is therefore not the plain left-to-right one. Built
// twice, for processors with AVX2 and for the rest, and chosen when the
// program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
inline float dotProduct(const float* a, const float* b, int64_t count)
{
    constexpr int lanes = 8;
    float sums[lanes] = {};
    int64_t i = 0;
    for (; i + lanes <= count; i += lanes)
        for (int j = 0; j < lanes; ++j)
            sums[j] += a[i + j] * b[i + j];
    float sum = 0.0f;
    for (int j = 0; j < lanes; ++j)
        sum += sums[j];
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

} // namespace zorv::AudioEditorOps::detail
