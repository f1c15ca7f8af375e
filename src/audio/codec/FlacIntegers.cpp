#include "audio/codec/FlacIntegers.h"

#include <algorithm>

namespace zorv {

void FlacIntegers::restoreUnchanged(std::span<const float> floats, int64_t first, std::span<int32_t> out) const
{
    if (!samples || first < 0)
        return;
    const Samples& kept = *samples;
    const int64_t end = std::min({first + int64_t(out.size()), int64_t(floats.size()), int64_t(kept.size())});
    const float scale = flacSampleScale(bits);
    for (int64_t i = first; i < end; ++i) {
        // Compared as the reader made the float, so an unedited sample always
        // matches and an edited one only when it came out the very same float.
        if (floats[size_t(i)] == float(kept[size_t(i)]) * scale)
            out[size_t(i - first)] = kept[size_t(i)];
    }
}

bool FlacIntegers::operator==(const FlacIntegers& other) const
{
    if (samples == other.samples)
        return bits == other.bits;
    if (!samples || !other.samples)
        return false;
    return bits == other.bits && *samples == *other.samples;
}

} // namespace zorv
