#include "platform/numeric/AlignedAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using zorv::platform::AlignedFloats;

namespace {

bool onCacheLine(const float* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 64 == 0;
}

} // namespace

// Plain new places blocks 16 bytes past a boundary as often as not; every
// block here, small or large, made at once or grown, starts on a cache line
// and reads zero.
TEST(AlignedAllocator, EveryBlockStartsOnACacheLineAndReadsZero)
{
    for (std::size_t count : {1u, 3u, 17u, 1000u, 2048u, 4097u, 300000u}) {
        const AlignedFloats v(count);
        EXPECT_TRUE(onCacheLine(v.data())) << count;
        EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; })) << count;
    }
    AlignedFloats grown;
    for (int i = 0; i < 5000; ++i) {
        grown.push_back(float(i));
        ASSERT_TRUE(onCacheLine(grown.data())) << "after " << i + 1 << " values";
    }
    EXPECT_EQ(grown[4999], 4999.0f);
}
